#include "canon/gphotocamera.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include <gphoto2/gphoto2.h>

#include "canon/camerachoices.h"
#include "canon/exposures.h"

namespace canon {

// The library's handles for one opened camera, and the card files the
// capture knows by key.
struct GPhotoCamera::Device {
  ::Camera *camera = nullptr;
  GPContext *context = nullptr;
  std::map<uint64_t, std::pair<std::string, std::string>> files;  // key -> folder, name
  uint64_t nextKey = 1;
  bool started = false;  // gp_camera_init succeeded

  ~Device() {
    if (started) gp_camera_exit(camera, context);
    if (camera) gp_camera_unref(camera);
    if (context) gp_context_unref(context);
  }
};

namespace {

// Events read after a shot, each waited for at most this long: the files a
// shot adds besides the one the capture call names arrive at once.
constexpr int kEventWaitMs = 300;
constexpr int kMostEventsPerShot = 32;

// One configuration entry, freed with it.
class Widget {
 public:
  ~Widget() {
    if (widget_) gp_widget_free(widget_);
  }
  // The first of `names` the camera offers; false when it offers none.
  bool Find(::Camera *camera, GPContext *context, std::initializer_list<const char *> names) {
    for (const char *name : names)
      if (gp_camera_get_single_config(camera, name, &widget_, context) >= GP_OK && widget_) {
        name_ = name;
        return true;
      }
    widget_ = nullptr;
    return false;
  }
  std::vector<std::string> Choices() const {
    std::vector<std::string> choices;
    CameraWidgetType type;
    if (gp_widget_get_type(widget_, &type) < GP_OK || (type != GP_WIDGET_RADIO && type != GP_WIDGET_MENU))
      return choices;
    const int count = gp_widget_count_choices(widget_);
    for (int i = 0; i < count; ++i) {
      const char *choice = nullptr;
      choices.push_back(gp_widget_get_choice(widget_, i, &choice) >= GP_OK && choice ? choice : "");
    }
    return choices;
  }
  bool Set(::Camera *camera, GPContext *context, const void *value) {
    return gp_widget_set_value(widget_, value) >= GP_OK &&
           gp_camera_set_single_config(camera, name_, widget_, context) >= GP_OK;
  }
  CameraWidget *get() const { return widget_; }

 private:
  CameraWidget *widget_ = nullptr;
  const char *name_ = nullptr;
};

// Sets the widget to the listed choice `pick` chooses from its choices;
// false when none fits or the camera refuses it.
template <typename Pick>
bool SetChoice(::Camera *camera, GPContext *context, Widget &widget, Pick pick) {
  const std::vector<std::string> choices = widget.Choices();
  const int index = pick(choices);
  return index >= 0 && widget.Set(camera, context, choices[size_t(index)].c_str());
}

// A C string from a fixed-size field of the library's records, which a
// device may have filled to the end.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

bool IsJPEGName(const std::string &name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ext = name.substr(dot + 1);
  for (char &c : ext) c = char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return ext == "JPG" || ext == "JPEG";
}

std::string ReasonOf(const char *what, int result) {
  return std::string(what) + ": " + gp_result_as_string(result);
}

}  // namespace

std::unique_ptr<GPhotoCamera> GPhotoCamera::Open(const std::string &model, const std::string &port,
                                                 std::string *error) {
  auto device = std::make_unique<Device>();
  device->context = gp_context_new();
  CameraAbilitiesList *abilitiesList = nullptr;
  GPPortInfoList *ports = nullptr;
  int result = gp_camera_new(&device->camera);
  const char *step = "The camera library could not be started";
  if (result >= GP_OK) result = gp_abilities_list_new(&abilitiesList);
  if (result >= GP_OK) result = gp_abilities_list_load(abilitiesList, device->context);
  if (result >= GP_OK) {
    step = "The camera's model is not known";
    result = gp_abilities_list_lookup_model(abilitiesList, model.c_str());
  }
  CameraAbilities abilities;
  if (result >= GP_OK) result = gp_abilities_list_get_abilities(abilitiesList, result, &abilities);
  if (result >= GP_OK) result = gp_camera_set_abilities(device->camera, abilities);
  if (result >= GP_OK) {
    step = "The camera's port cannot be used";
    result = gp_port_info_list_new(&ports);
  }
  if (result >= GP_OK) result = gp_port_info_list_load(ports);
  if (result >= GP_OK) result = gp_port_info_list_lookup_path(ports, port.c_str());
  GPPortInfo info;
  if (result >= GP_OK) result = gp_port_info_list_get_info(ports, result, &info);
  if (result >= GP_OK) result = gp_camera_set_port_info(device->camera, info);
  if (result >= GP_OK) {
    step = "The camera could not be opened (another program may be using it)";
    result = gp_camera_init(device->camera, device->context);
    device->started = result >= GP_OK;
  }
  if (ports) gp_port_info_list_free(ports);
  if (abilitiesList) gp_abilities_list_free(abilitiesList);
  if (result < GP_OK) {
    if (error) *error = ReasonOf(step, result);
    return nullptr;
  }
  return std::unique_ptr<GPhotoCamera>(new GPhotoCamera(std::move(device)));
}

GPhotoCamera::GPhotoCamera(std::unique_ptr<Device> device) : device_(std::move(device)) {}
GPhotoCamera::~GPhotoCamera() = default;

bool GPhotoCamera::SetQuality(bool best) {
  Widget widget;
  if (!widget.Find(device_->camera, device_->context, {"imageformat", "imagequality"})) return true;
  const std::vector<std::string> choices = widget.Choices();
  const int index = QualityChoice(choices, best);
  // No plain JPEG format listed: the camera keeps its own.
  return index < 0 || widget.Set(device_->camera, device_->context, choices[size_t(index)].c_str());
}

bool GPhotoCamera::SetAperture(uint8_t code) {
  const int index = ApertureIndexOfCode(code);
  const std::optional<double> wanted = FNumberOf(ApertureText(index));
  if (index < 0 || !wanted) return false;
  Widget widget;
  // A camera whose lens it does not control leaves the aperture to itself.
  if (!widget.Find(device_->camera, device_->context, {"aperture", "f-number"})) return true;
  return SetChoice(device_->camera, device_->context, widget,
                   [&](const std::vector<std::string> &choices) { return NearestChoice(choices, *wanted, FNumberOf); });
}

bool GPhotoCamera::MaximumOpticalZoom(uint32_t *position) {
  Widget widget;
  float low = 0, high = 0, step = 0;
  CameraWidgetType type;
  if (!widget.Find(device_->camera, device_->context, {"zoom"}) || gp_widget_get_type(widget.get(), &type) < GP_OK ||
      type != GP_WIDGET_RANGE || gp_widget_get_range(widget.get(), &low, &high, &step) < GP_OK || !(high > low))
    return false;
  *position = uint32_t(high - low);
  return true;
}

bool GPhotoCamera::SetZoom(uint32_t position) {
  Widget widget;
  float low = 0, high = 0, step = 0;
  if (!widget.Find(device_->camera, device_->context, {"zoom"}) ||
      gp_widget_get_range(widget.get(), &low, &high, &step) < GP_OK)
    return false;
  const float value = low + float(position);
  return value <= high && widget.Set(device_->camera, device_->context, &value);
}

bool GPhotoCamera::SetShutter(uint8_t code) {
  const int index = ShutterIndexOfCode(code);
  if (index < 0) return false;
  const ShutterTime &time = ShutterTimeAt(index);
  const double wanted = double(time.numerator) / double(time.denominator);
  Widget widget;
  if (!widget.Find(device_->camera, device_->context, {"shutterspeed", "shutterspeed2"})) return false;
  return SetChoice(device_->camera, device_->context, widget, [&](const std::vector<std::string> &choices) {
    return NearestChoice(choices, wanted, ShutterSecondsOf);
  });
}

bool GPhotoCamera::Shoot(std::vector<CardFile> *made) {
  made->clear();
  CameraFilePath shot{};
  if (gp_camera_capture(device_->camera, GP_CAPTURE_IMAGE, &shot, device_->context) < GP_OK) return false;
  std::vector<std::pair<std::string, std::string>> paths{{FieldText(shot.folder), FieldText(shot.name)}};
  // The files the same shot adds besides the one named (a raw file with
  // the JPEG), until the camera has nothing more to say.
  for (int i = 0; i < kMostEventsPerShot; ++i) {
    CameraEventType type = GP_EVENT_UNKNOWN;
    void *data = nullptr;
    const int result = gp_camera_wait_for_event(device_->camera, kEventWaitMs, &type, &data, device_->context);
    if (result >= GP_OK && type == GP_EVENT_FILE_ADDED && data) {
      const auto *added = static_cast<const CameraFilePath *>(data);
      std::pair<std::string, std::string> path{FieldText(added->folder), FieldText(added->name)};
      if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(std::move(path));
    }
    std::free(data);
    if (result < GP_OK || type == GP_EVENT_TIMEOUT) break;
  }
  // The picture is the shot's JPEG (the series is read through its Exif
  // times), else the first file; the others are its companions.
  size_t picture = 0;
  for (size_t i = 0; i < paths.size(); ++i)
    if (IsJPEGName(paths[i].second)) {
      picture = i;
      break;
    }
  made->push_back(Track(paths[picture].first, paths[picture].second));
  for (size_t i = 0; i < paths.size(); ++i) {
    if (i == picture) continue;
    CardFile file = Track(paths[i].first, paths[i].second);
    file.companion = true;
    made->push_back(file);
  }
  return true;
}

bool GPhotoCamera::Download(const CardFile &file, int fd) {
  const auto known = device_->files.find(file.id);
  if (known == device_->files.end()) return false;
  const std::string &folder = known->second.first, &name = known->second.second;
  // The size the camera lists, when it lists one, is what a whole copy holds.
  CameraFileInfo info{};
  const bool sizeKnown = gp_camera_file_get_info(device_->camera, folder.c_str(), name.c_str(), &info,
                                                 device_->context) >= GP_OK &&
                         (info.file.fields & GP_FILE_INFO_SIZE) && info.file.size > 0;
  // The library closes the descriptor it was given; the caller keeps its own.
  const int copy = ::dup(fd);
  if (copy < 0) return false;
  CameraFile *target = nullptr;
  if (gp_file_new_from_fd(&target, copy) < GP_OK) {
    ::close(copy);
    return false;
  }
  const int result = gp_camera_file_get(device_->camera, folder.c_str(), name.c_str(), GP_FILE_TYPE_NORMAL, target,
                                        device_->context);
  gp_file_free(target);
  struct stat written {};
  if (result < GP_OK || ::fstat(fd, &written) != 0 || written.st_size <= 0) return false;
  return !sizeKnown || uint64_t(written.st_size) == info.file.size;
}

bool GPhotoCamera::Delete(const CardFile &file) {
  const auto known = device_->files.find(file.id);
  if (known == device_->files.end()) return false;
  const bool deleted = gp_camera_file_delete(device_->camera, known->second.first.c_str(),
                                             known->second.second.c_str(), device_->context) >= GP_OK;
  if (deleted) device_->files.erase(known);
  return deleted;
}

CardFile GPhotoCamera::Track(const std::string &folder, const std::string &name) {
  const uint64_t key = device_->nextKey++;
  device_->files[key] = {folder, name};
  return CardFile{name, key, false};
}

std::unique_ptr<Camera> OpenTetheredCamera(std::string *error) {
  GPContext *context = gp_context_new();
  CameraList *list = nullptr;
  std::string model, port;
  // A library without port drivers finds nothing, as a machine without a
  // camera does.
  if (gp_list_new(&list) >= GP_OK && gp_camera_autodetect(list, context) >= GP_OK && gp_list_count(list) > 0) {
    const char *name = nullptr, *value = nullptr;
    if (gp_list_get_name(list, 0, &name) >= GP_OK && gp_list_get_value(list, 0, &value) >= GP_OK && name && value) {
      model = name;
      port = value;
    }
  }
  if (list) gp_list_free(list);
  gp_context_unref(context);
  if (model.empty()) return nullptr;
  return GPhotoCamera::Open(model, port, error);
}

}  // namespace canon
