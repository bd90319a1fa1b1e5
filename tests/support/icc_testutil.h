// Small ICC profiles made with lcms2 for colour-matching tests, and the
// colour a chain of profiles gives, worked out step by step in 16 bits.
#pragma once

#include <lcms2.h>

#include <array>
#include <string>
#include <vector>

namespace icctest {

using Rgb8 = std::array<int, 3>;

// An RGB profile of D65 white with the given primaries and one gamma.
inline cmsHPROFILE RgbProfile(const cmsCIExyYTRIPLE &primaries, double gamma) {
  cmsCIExyY white;
  cmsWhitePointFromTemp(&white, 6504);
  cmsToneCurve *curve = cmsBuildGamma(nullptr, gamma);
  cmsToneCurve *curves[3] = {curve, curve, curve};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(curve);
  return profile;
}
// sRGB's primaries on a straight line: what a linear-light device shows.
inline cmsHPROFILE LinearProfile() { return RgbProfile({{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}}, 1.0); }
// Primaries drawn in towards white: saturated sRGB colours fall outside.
inline cmsHPROFILE NarrowProfile() { return RgbProfile({{0.45, 0.34, 1}, {0.33, 0.45, 1}, {0.24, 0.22, 1}}, 2.2); }

// Writes the profile to `path` and closes it.
inline bool SaveProfile(cmsHPROFILE profile, const std::string &path) {
  const bool saved = cmsSaveProfileToFile(profile, path.c_str());
  cmsCloseProfile(profile);
  return saved;
}

// An sRGB colour through each profile in turn (closed afterwards),
// clipped to 16 bits at each step.
inline Rgb8 Through(std::vector<cmsHPROFILE> chain, Rgb8 in) {
  cmsUInt16Number v[3];
  for (int c = 0; c < 3; ++c) v[c] = cmsUInt16Number(in[c] * 257);
  chain.insert(chain.begin(), cmsCreate_sRGBProfile());
  for (size_t i = 0; i + 1 < chain.size(); ++i) {
    cmsHTRANSFORM t = cmsCreateTransform(chain[i], TYPE_RGB_16, chain[i + 1], TYPE_RGB_16, INTENT_PERCEPTUAL, 0);
    cmsDoTransform(t, v, v, 1);
    cmsDeleteTransform(t);
  }
  for (cmsHPROFILE p : chain) cmsCloseProfile(p);
  return {(v[0] + 128) / 257, (v[1] + 128) / 257, (v[2] + 128) / 257};
}

}  // namespace icctest
