// Stored-object text over real objects: the written form, round trips in
// every value format, plain hand-written files, refused setters, damaged
// text, files on disk and the copy of attributes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "Qv/StoredText.h"
#include "tree_standins.h"

using namespace standin;

namespace {


// A parsed text must outlive its objects; the tests keep it here.
struct Text {
  // The parser takes a writable, zero-terminated string, so the characters are copied into a
  // vector of their own and the terminator is added by hand.
  explicit Text(std::string s) : buffer(s.begin(), s.end()) { buffer.push_back('\0'); }
  STRPTR data() { return buffer.data(); }
  std::vector<char> buffer;
};

// Stores an object and returns its text, checking the reported size on the way. Each '\n' adds one
// byte to the size beyond the text itself: "A\n{\n}\n" has 6 characters and 3 line ends, so the
// size must be 9 and bytes 6 to 8 must be zero. The text is copied before the block is freed, and
// a failed store comes back as "<failed>" so that the caller's comparison shows it.
std::string Written(ULONG object) {
  ULONG size = 0;
  STRPTR block = Qv_StoreObjectToBuffer(object, &size, 0);
  if (!block) return "<failed>";
  std::string text(block);
  size_t lineEnds = std::count(text.begin(), text.end(), '\n');
  EXPECT_EQ(size, text.size() + lineEnds);  // line ends counted as two bytes
  for (size_t i = text.size(); i < size; ++i) EXPECT_EQ(block[i], '\0');
  Qv_FreeStoredObjectBuffer(block);
  return text;
}

// A null text leaves the text setter uncalled, which is a different state from an empty text: the
// probe then writes no text line at all. The ratio travels as the bits of the float, because
// method arguments are integer words. The caller must dispose of the probe or add it to a list
// that will.
ULONG MakeProbe(const char *text, LONG number, ULONG colour, float ratio) {
  ULONG probe = Qv_CreateObject("StoredProbe");
  if (text) Qv_DoMethod(probe, kSetProbeText, text);
  Qv_DoMethod(probe, kSetProbeNumber, number);
  Qv_DoMethod(probe, kSetProbeColour, colour);
  Qv_DoMethod(probe, kSetProbeRatio, Qv_FloatToULONG(ratio));
  return probe;
}

class StoredTextTest : public ObjectSystemTest {
 protected:
  void TearDown() override {
    // The count is read before the base class tears down, so it reflects what the test itself
    // disposed of.
    EXPECT_EQ(gProbeClass.LiveObjects, 0u) << "a probe was left alive";
    ObjectSystemTest::TearDown();
  }
};

}  // namespace

// Pins the exact layout: one tab per nesting level, then the setter's name, a comma, three tabs,
// the value and a closing comma. Numbers are written in decimal, colours in hexadecimal without a
// prefix (255 becomes ff) and ratios with six decimals here. The first probe has no text and so no
// text line, while the zeros of the second are written out. Disposing of the list takes both
// probes with it.
TEST_F(StoredTextTest, WritesAListOfTwoObjectsAsNestedBlocks) {
  ULONG list = Qv_CreateObject("LinkedList");
  Qv_DoMethod(list, Qv_AddTail, MakeProbe(nullptr, -3, 255, 0.5f));
  Qv_DoMethod(list, Qv_AddTail, MakeProbe("Hello", 0, 0, 0.0f));
  std::string expected =
      "LinkedList\n"
      "{\n"
      "\tStoredProbe\n"
      "\t{\n"
      "\t\tQv_SetProbeNumber,\t\t\t-3,\n"
      "\t\tQv_SetProbeColour,\t\t\tff,\n"
      "\t\tQv_SetProbeRatio,\t\t\t0.500000,\n"
      "\t}\n"
      "\tStoredProbe\n"
      "\t{\n"
      "\t\tQv_SetProbeText,\t\t\tHello,\n"
      "\t\tQv_SetProbeNumber,\t\t\t0,\n"
      "\t\tQv_SetProbeColour,\t\t\t0,\n"
      "\t\tQv_SetProbeRatio,\t\t\t0.000000,\n"
      "\t}\n"
      "}\n";
  EXPECT_EQ(Written(list), expected);
  Qv_DisposeObject(list);
}

TEST_F(StoredTextTest, RoundTripKeepsClassesOrderAndEveryValueFormat) {
  const char *texts[] = {"plain", "", "a, b", "two\nlines", "http://example.org/x?a=1",
                         "/* not a comment */", "say \"hi\"", "C:\\new\\dir", "{", "}", "tab\there"};
  // Six decimals would not be enough here: -1.0e-7 would become zero, and 0.1 and 2/3 have no
  // exact binary form. The bits are compared below, so the writer must give enough digits to read
  // back the same float.
  const float ratios[] = {0.5f, 0.1f, -1.0e-7f, 3.0e38f, 2.0f / 3.0f};
  ULONG list = Qv_CreateObject("LinkedList");
  Qv_DoMethod(list, Qv_SetObjectName, "my, list");
  size_t count = std::size(texts);
  for (size_t i = 0; i < count; ++i) {
    // The first colour has all 32 bits set, which fails if the value passes through a signed
    // conversion that clamps. The numbers start one above the smallest LONG, at -2147483647, and
    // rise by 1000 for each probe.
    ULONG colour = i == 0 ? 0xFFFFFFFFu : 0xFFB6AAu + static_cast<ULONG>(i);
    Qv_DoMethod(list, Qv_AddTail, MakeProbe(texts[i], -2147483647 + static_cast<LONG>(i) * 1000,
                                            colour, ratios[i % std::size(ratios)]));
  }
  Qv_DoMethod(list, Qv_AddTail, MakeProbe(nullptr, 7, 0, 1.0f));  // a text never set

  Text text(Written(list));
  ULONG copy = Qv_CreateObjectsFromString(text.data());
  ASSERT_NE(copy, 0u);
  EXPECT_EQ(ClassName(copy), "LinkedList");
  EXPECT_STREQ(reinterpret_cast<const char *>(Qv_DoMethod(copy, Qv_GetObjectName)), "my, list");
  std::vector<ULONG> a = Members(list), b = Members(copy);
  // Stops here on a different count, since the loop indexes both vectors by the same i.
  ASSERT_EQ(b.size(), a.size());
  for (size_t i = 0; i < a.size(); ++i) {
    ProbeObject *original = Probe(a[i]), *read = Probe(b[i]);
    ASSERT_NE(read, nullptr) << i;
    EXPECT_EQ(read->HasText, original->HasText) << i;
    EXPECT_STREQ(read->Text, original->Text) << i;
    EXPECT_EQ(read->Number, original->Number) << i;
    EXPECT_EQ(read->Colour, original->Colour) << i;
    EXPECT_EQ(read->RatioBits, original->RatioBits) << i;
  }
  // The same tree writes the same text again.
  EXPECT_EQ(Written(copy), Written(list));
  Qv_DisposeObject(copy);
  Qv_DisposeObject(list);
}

TEST_F(StoredTextTest, ReadsThePlainHandWrittenForm) {
  Text text(
      "// default layout\r\n"
      "VGroup\r\n"
      "{\r\n"
      "\tQv_SetObjectName,\t\t\tmain,\r\n"
      "\tQv_Text,\t\"a, b\",\r\n"
      "\tQv_Text,\tplain, b,\r\n"  // without quotes the comma ends the label
      "\t/* a /* nested */ comment */\r\n"
      "\tHGroup\r\n"
      "\t{\r\n"
      "\t\tStoredProbe\r\n"
      "\t\t{\r\n"
      "\t\t\tQv_SetProbeNumber,\t\t\t0x10,\r\n"
      "\t\t\tXy_SetProbeColour,\t\t\tFF,\r\n"  // names are compared from the fourth character
      "\t\t\tQv_SetProbeRatio,\t\t\t0.25,\r\n"
      "\t\t\tQv_SetProbeText,\t\t\t\"line\\none\",\r\n"  // backslash-n in quotes
      "\t\t}\r\n"
      "\t\tStoredProbe\r\n"
      "\t\t{\r\n"
      "\t\t\tQv_SetProbeNumber,\t\t\t010,\r\n"
      "\t\t\tQv_SetProbeText,\t\t\thttp://cut,\r\n"  // a raw "//" starts a comment
      "\t\t}\r\n"
      "\t}\r\n"
      "}\r\n");
  ULONG group = Qv_CreateObjectsFromString(text.data());
  ASSERT_NE(group, 0u);
  // The class names VGroup and HGroup both give a group: the first reads back group type 1, the
  // second type 2.
  EXPECT_ATTR(group, Qv_SetGroupType, 1u);
  EXPECT_STREQ(reinterpret_cast<const char *>(Qv_DoMethod(group, Qv_GetObjectName)), "main");
  std::vector<ULONG> members = Members(group);
  // Two labels from the Qv_Text lines and the nested HGroup, in the order of the text. The " b"
  // left after the unquoted comma adds no member.
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(Label(members[0]), "a, b");
  EXPECT_EQ(Label(members[1]), "plain");
  EXPECT_ATTR(members[2], Qv_SetGroupType, 2u);
  std::vector<ULONG> probes = Members(members[2]);
  ASSERT_EQ(probes.size(), 2u);
  ProbeObject *first = Probe(probes[0]), *second = Probe(probes[1]);
  ASSERT_TRUE(first && second);
  // Numbers follow the C prefixes: 0x10 is 16, and 010 in the second probe is octal, so 8. Colours
  // are hexadecimal without any prefix, so FF is 255.
  EXPECT_EQ(first->Number, 16);
  EXPECT_EQ(first->Colour, 255u);
  EXPECT_EQ(first->RatioBits, Qv_FloatToULONG(0.25f));
  EXPECT_STREQ(first->Text, "line\none");
  EXPECT_EQ(second->Number, 8);
  EXPECT_STREQ(second->Text, "http:");
  Qv_DisposeObject(group);
}

// The value 5 has no comma after it and must end at its line end. A reader that went on to the
// next comma would swallow the name Qv_SetProbeColour, and the colour would not be 255.
TEST_F(StoredTextTest, LineWithoutTrailingCommaKeepsTheNextLine) {
  Text text("StoredProbe\n{\nQv_SetProbeNumber,5\nQv_SetProbeColour,ff,\n"
            "Qv_SetProbeText,http://x.org/,\n}\n");  // the comment takes the comma too
  ULONG probe = Qv_CreateObjectsFromString(text.data());
  ASSERT_NE(Probe(probe), nullptr);
  EXPECT_EQ(Probe(probe)->Number, 5);
  EXPECT_EQ(Probe(probe)->Colour, 255u);
  EXPECT_STREQ(Probe(probe)->Text, "http:");
  Qv_DisposeObject(probe);
}

// A line of the text may call a method only if the class of the object or one of its superclasses
// lists it as a setter with a stored getter. The other lines are passed over without an error, and
// reading goes on to the number after them.
TEST_F(StoredTextTest, OnlyStoredSettersOfTheObjectsOwnChainAreCalled) {
  Text text(
      "StoredProbe\n{\n"
      "Qv_SetProbeSecret,\t\t\t99,\n"       // a setter without a stored getter
      "Qv_SetOtherValue,\t\t\t42,\n"        // a stored setter of another class
      "Qv_DisableObject,\t\t\t1,\n"         // a plain method
      "Qv_PokeULONG,\t\t\t4096,\n"          // writes through an address; no entry
      "Qv_SetProbeNumber,\t\t\t3,\n"
      "}\n");
  ULONG probe = Qv_CreateObjectsFromString(text.data());
  ProbeObject *self = Probe(probe);
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(self->Secret, 0);
  EXPECT_EQ(self->UnknownCalls, 0u);
  EXPECT_EQ(Qv_DoMethod(probe, Qv_GetDisableCount), 0u);
  EXPECT_EQ(self->Number, 3);
  // The counter catches a setter that ran without leaving a visible change, which the value checks
  // above would miss.
  EXPECT_EQ(self->SetterCalls, 1u);  // only the number
  Qv_DisposeObject(probe);

  // The other class's own block may of course set it.
  Text other("OtherProbe\n{\nQv_SetOtherValue,\t\t\t42,\n}\n");
  ULONG made = Qv_CreateObjectsFromString(other.data());
  EXPECT_EQ(ClassName(made), "OtherProbe");
  Qv_DisposeObject(made);
}

TEST_F(StoredTextTest, DamagedTextIsRefusedAndNothingIsKept) {
  // 300 blocks are opened and none is closed. The expected error is the depth limit and not the
  // unclosed block, so the limit has to stop the reader before it reaches the end of the text.
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "LinkedList\n{\n";
  struct Case {
    std::string text;
    Qv_StoredTextError error;
  } cases[] = {
      {"StoredProbe\n{\nQv_SetProbeNumber,1,\n", Qv_StoredTextUnclosedBlock},
      {"StoredProbe\n{\n}\n}\n", Qv_StoredTextUnbalancedClose},
      {"StoredProbe\n{\nQv_SetProbeText,\"abc,\n}\n", Qv_StoredTextUnterminatedQuote},
      {"StoredProbe\n{\n/* abc\n}\n", Qv_StoredTextUnterminatedComment},
      {"StoredProbe\n{\nQv_SetProbeNumber", Qv_StoredTextMissingValue},
      {"LinkedList\n{\nStoredProbe\n{\n}\nQv_Text", Qv_StoredTextMissingValue},
      {deep, Qv_StoredTextTooDeep},
  };
  for (const Case &c : cases) {
    Text text(c.text);
    Qv_StoredTextResult result = Qv_CreateObjectsFromStringResult(text.data());
    EXPECT_EQ(result.Object, 0u) << c.text.substr(0, 40);
    EXPECT_EQ(result.Error, c.error) << c.text.substr(0, 40);
    EXPECT_FALSE(result.Reason.empty());
    // In the LinkedList case a probe is already complete when the error turns up, so a count of 0
    // shows that finished objects are disposed of as well as the one being read.
    EXPECT_EQ(gProbeClass.LiveObjects, 0u) << c.text.substr(0, 40);
  }
  EXPECT_EQ(Qv_CreateObjectsFromString(nullptr), 0u);
  Text empty("   \n// nothing\n");
  EXPECT_EQ(Qv_CreateObjectsFromString(empty.data()), 0u);
}

TEST_F(StoredTextTest, EveryTruncationOfAWrittenTextIsHandled) {
  ULONG list = Qv_CreateObject("LinkedList");
  Qv_DoMethod(list, Qv_AddTail, MakeProbe("a, \"quoted\" text", 12, 0xABC, 1.5f));
  Qv_DoMethod(list, Qv_AddTail, MakeProbe("x", -1, 1, 0.0f));
  std::string full = Written(list);
  Qv_DisposeObject(list);
  size_t accepted = 0;
  // Cuts the text at every length from 0 up to one short of the whole. A cut inside a block has to
  // be refused with nothing left alive; the longest cut drops just the final '\n' and still gives
  // the list.
  for (size_t length = 0; length < full.size(); ++length) {
    Text text(full.substr(0, length));
    ULONG made = Qv_CreateObjectsFromString(text.data());
    if (made) accepted++;
    // For a refused text this passes 0, so disposing of no object has to be accepted. Otherwise
    // the list goes and takes its probes along.
    Qv_DisposeObject(made);
    EXPECT_EQ(gProbeClass.LiveObjects, 0u) << length;
  }
  // Only the text that lacks nothing but its last line end is whole.
  EXPECT_EQ(accepted, 1u);
}

TEST_F(StoredTextTest, MutatedTextsNeverCrashOrLeak) {
  ULONG list = Qv_CreateObject("LinkedList");
  Qv_DoMethod(list, Qv_SetObjectName, "list");
  Qv_DoMethod(list, Qv_AddTail, MakeProbe("a, \"b\" // c", 12, 0xABC, 1.5f));
  Qv_DoMethod(list, Qv_AddTail, MakeProbe("x", -1, 1, 0.25f));
  const std::string original = Written(list);
  Qv_DisposeObject(list);
  // The characters that carry meaning in the format, with a few plain ones, so that many edits hit
  // the structure instead of a value.
  const char alphabet[] = "{}\",\n\"/*\\\t\r x0%";
  // A fixed seed gives the same 1500 texts on every run, so a failure can be repeated. The
  // generator's raw output is used because the standard's distributions may differ between
  // libraries.
  std::mt19937 random(1234);
  for (int round = 0; round < 1500; ++round) {
    std::string text = original;
    int edits = 1 + static_cast<int>(random() % 3);
    for (int e = 0; e < edits; ++e) {
      size_t at = random() % text.size();
      // The minus one leaves out the terminating zero of the array, which would cut the text
      // short.
      char c = alphabet[random() % (sizeof alphabet - 1)];
      switch (random() % 3) {
        case 0: text[at] = c; break;
        case 1: text.insert(text.begin() + static_cast<long>(at), c); break;
        default: text.erase(at, 1 + random() % 8); break;
      }
      // The next edit takes a remainder by the length, so the text must not become empty.
      if (text.empty()) text = "x";
    }
    Text buffer(text);
    Qv_StoredTextResult result = Qv_CreateObjectsFromStringResult(buffer.data());
    // On an error the reader has cleaned up after itself and hands nothing over. On success the
    // objects without an owner belong to the caller, and a damaged text can yield several of them,
    // so the whole list is disposed of and not just the first object.
    if (result.Error != Qv_StoredTextOK) {
      EXPECT_TRUE(result.Unowned.empty());
    }
    for (ULONG made : result.Unowned) Qv_DisposeObject(made);
    // Stops at the first leaking text and prints it; going on would carry its leftover count into
    // the later rounds.
    ASSERT_EQ(gProbeClass.LiveObjects, 0u) << text;
  }
}

TEST_F(StoredTextTest, UnknownClassesAndNamesAreSkipped) {
  Text text(
      "NoSuchClassAtTop\n{\nQv_SetProbeNumber,\t\t\t7,\n}\n"
      "LinkedList\n{\n"
      "Qv_SetNothingAtAll,\t\t\tStoredProbe,\n"  // unknown: only its name is skipped
      "NoSuchClassHere\n{\nQv_SetProbeNumber,\t\t\t1,\nStoredProbe\n{\nQv_SetProbeNumber,\t\t\t3,\n}\n}\n"
      "StoredProbe\n{\nQv_SetProbeNumber,\t\t\t2,\n}\n"
      "}\n"
      // A name that is no identifier is an unknown class too (and names
      // no class library).
      "../lib/Evil.so\n{\nStoredProbe\n{\nQv_SetProbeNumber,\t\t\t4,\n}\n}\n");
  Qv_StoredTextResult result = Qv_CreateObjectsFromStringResult(text.data());
  ASSERT_EQ(result.Error, Qv_StoredTextOK);
  // The first object made is the list: the unknown top-level block made none.
  ULONG list = result.Object;
  ASSERT_EQ(Qv_GetObjectClassID(list), 0x470000u);
  std::vector<ULONG> members = Members(list);
  // The list holds just the probe with number 2. The probe inside NoSuchClassHere is not passed up
  // to the list, and the word StoredProbe left after the unknown setter makes no object.
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(Probe(members[0])->Number, 2);
  // The block inside the unknown one is still made, unattached; the unknown
  // block's own line went to nobody.
  ASSERT_EQ(result.Unowned.size(), 3u);
  EXPECT_EQ(result.Unowned[0], list);
  ASSERT_NE(Probe(result.Unowned[1]), nullptr);
  EXPECT_EQ(Probe(result.Unowned[1])->Number, 3);
  EXPECT_EQ(Probe(result.Unowned[1])->SetterCalls, 1);
  ASSERT_NE(Probe(result.Unowned[2]), nullptr);
  EXPECT_EQ(Probe(result.Unowned[2])->Number, 4);
  // The list is both result.Object and the first entry here, so this loop already disposes of it;
  // a separate call would do it twice.
  for (ULONG made : result.Unowned) Qv_DisposeObject(made);
}

// Labels point into the text read from the file: every top-level object
// keeps it, whichever goes first.
TEST_F(StoredTextTest, EveryObjectOfARestoredFileKeepsItsTextAlive) {
  // The process ID in the name keeps test runs at the same time from using one file.
  std::string file = (std::filesystem::temp_directory_path() /
                      ("vellichrome-storedtext-life-" + std::to_string(getpid()) + ".QvStr")).string();
  std::ofstream(file) << "LinkedList\n{\nQv_Text,\"first\",\n}\n"
                         "LinkedList\n{\nQv_Text,\"second\",\n}\n";
  Qv_StoredTextResult result = Qv_RestoreObjectFromDiskResult(file.c_str());
  // The file goes before any label is read, so the labels have to come from memory.
  std::filesystem::remove(file);
  ASSERT_EQ(result.Unowned.size(), 2u);
  // The text of the file is shared by both lists, and the first one to go must not free it while
  // the second still points into it.
  Qv_DisposeObject(result.Unowned[0]);
  std::vector<ULONG> members = Members(result.Unowned[1]);
  ASSERT_EQ(members.size(), 1u);
  // The label stays readable as long as the Text lives, even outside its list.
  const ULONG label = members[0];
  // Taken out of the list first, so that disposing of the list leaves the label alive. It is then
  // the last object of the file and alone keeps the text that Qv_GetLabel returns.
  Qv_DoMethod(result.Unowned[1], Qv_Remove, label);
  Qv_DisposeObject(result.Unowned[1]);
  EXPECT_STREQ(reinterpret_cast<const char *>(Qv_DoMethod(label, Qv_GetLabel)), "second");
  Qv_DisposeObject(label);
}

TEST_F(StoredTextTest, StoresToDiskAndRestores) {
  std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                 ("vellichrome-storedtext-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::string file = (folder / "Prefs.QvStr").string();
  {
    // The inner scope closes the stream, so the old contents are on disk before the store has to
    // replace them.
    std::ofstream old(file);
    old << "old contents";
  }
  ULONG probe = MakeProbe("saved, with comma", 41, 0x10, 0.75f);
  ASSERT_EQ(Qv_StoreObjectToDisk(probe, file.c_str(), 0), 1u);
  std::stringstream onDisk;
  onDisk << std::ifstream(file).rdbuf();
  // The stream keeps zero bytes, so this also shows that the padding at the end of the stored
  // buffer does not reach the file.
  EXPECT_EQ(onDisk.str(), Written(probe));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);  // no temporary left
  Qv_DisposeObject(probe);

  ULONG restored = Qv_RestoreObjectFromDisk(file.c_str());
  ASSERT_NE(Probe(restored), nullptr);
  EXPECT_STREQ(Probe(restored)->Text, "saved, with comma");
  EXPECT_EQ(Probe(restored)->Number, 41);
  Qv_DisposeObject(restored);

  EXPECT_EQ(Qv_RestoreObjectFromDisk((folder / "missing.QvStr").c_str()), 0u);
  ULONG root = Qv_CreateObject("Root");
  EXPECT_EQ(Qv_StoreObjectToDisk(root, (folder / "no/such/dir/x").c_str(), 0), 0u);
  Qv_DisposeObject(root);
  EXPECT_EQ(Qv_StoreObjectToDisk(0, file.c_str(), 0), 0u);
  {
    std::ofstream bad(file, std::ios::binary);
    // The zero byte is sent as a character of its own, since inside the literal it would end the
    // string there. The reader must refuse such a file, not take the part before the zero as the
    // whole text.
    bad << "StoredProbe\n{\n" << '\0' << "}\n";
  }
  EXPECT_EQ(Qv_RestoreObjectFromDiskResult(file.c_str()).Error, Qv_StoredTextBadByte);
  std::filesystem::remove_all(folder);
}

TEST_F(StoredTextTest, CopiesSetterAttributesBetweenObjectsOfOneClass) {
  ULONG from = MakeProbe("copied", 5, 6, 7.0f);
  Qv_DoMethod(from, kSetProbeSecret, 8);
  Qv_DoMethod(from, Qv_SetObjectName, "named");
  Qv_DoMethod(from, Qv_SetToolTip, "tip of the first");
  ULONG to = Qv_CreateObject("StoredProbe");
  // The target gets a tooltip of its own, so that a copied, a cleared and a kept tooltip can be
  // told apart.
  Qv_DoMethod(to, Qv_SetToolTip, "tip of the second");
  EXPECT_EQ(Qv_CopyObjectToObject(to, from), 1u);
  // Root's name is copied; its tooltip is kept, not copied.
  EXPECT_STREQ(reinterpret_cast<const char *>(Qv_DoMethod(to, Qv_GetObjectName)), "named");
  EXPECT_STREQ(reinterpret_cast<const char *>(Qv_DoMethod(to, Qv_GetToolTip)), "tip of the second");
  ProbeObject *copy = Probe(to);
  EXPECT_STREQ(copy->Text, "copied");
  EXPECT_EQ(copy->Number, 5);
  EXPECT_EQ(copy->Colour, 6u);
  EXPECT_EQ(copy->RatioBits, Qv_FloatToULONG(7.0f));
  EXPECT_EQ(copy->Secret, 8);  // every setter with a getter, stored or not
  ULONG other = Qv_CreateObject("OtherProbe");
  // Objects of different classes are refused, as is a source of 0 below; both report 0.
  EXPECT_EQ(Qv_CopyObjectToObject(other, from), 0u);
  EXPECT_EQ(Qv_CopyObjectToObject(to, 0), 0u);
  Qv_DisposeObject(other);
  Qv_DisposeObject(to);
  Qv_DisposeObject(from);
}

TEST_F(StoredTextTest, FindsMethodsByIdAndByName) {
  // The first three characters are skipped in the comparison, so any prefix of that length finds
  // the method. "Qv_" alone leaves an empty name, which must match nothing.
  const Qv_Method *byName = Qv_FindMethodFromString(nullptr, "Zz_SetProbeColour");
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(byName->MethodID, kSetProbeColour);
  EXPECT_EQ(Qv_FindMethodFromString(nullptr, "Qv_"), nullptr);
  EXPECT_EQ(Qv_FindMethodFromString(nullptr, "Qv_NoSuchMethod"), nullptr);
  // The getter's entry carries the format in which the value is written.
  EXPECT_EQ(Qv_FindMethodFromId(&gProbeClass, kGetProbeRatio)->WriteFormat, Qv_FormatFloat);
  const Qv_Method *inherited = Qv_FindMethodFromId(&gProbeClass, Qv_SetObjectName);
  ASSERT_NE(inherited, nullptr);  // found in the superclass's table
  EXPECT_STREQ(inherited->Name, "Qv_SetObjectName");
  EXPECT_EQ(Qv_FindMethodFromId(nullptr, kSetProbeText), nullptr);
}

// Root and LinkedList answer many ids, but their tables list only these:
// every other id is out of reach of stored-object text and of a copy.
TEST_F(StoredTextTest, RootAndLinkedListTablesListOnlyTheirTableIds) {
  struct Case {
    const char *className;
    std::vector<ULONG> listed;
    std::vector<const char *> unreachable;
  } cases[] = {
      {"Root",
       {Qv_DrawObject, Qv_HandleIDCMP, Qv_SetObjectName, Qv_GetObjectName, Qv_SetToolTip, Qv_EnableObject,
        Qv_DisableObject},
       {"Qv_DisposeSelf", "Qv_PokeULONG", "Qv_GetToolTip", "Qv_SetLabel", "Qv_AttachMemory"}},
      {"LinkedList",
       {Qv_AddHead, Qv_AddTail, Qv_InsertMember, Qv_Remove, Qv_GetFirstItem, Qv_GetLastItem, Qv_GetNextItem,
        Qv_GetPrevItem},
       {"Qv_SetListData", "Qv_GetItemCount", "Qv_GetItemAtIndex"}},
  };
  for (const Case &c : cases) {
    const Qv_Class *cl = Qv_FindClassFromName(c.className);
    ASSERT_NE(cl, nullptr);
    std::vector<ULONG> inTable;
    // A method table ends with an entry whose ID is 0. The check of m covers a class that has no
    // table.
    for (const Qv_Method *m = cl->Methods; m && m->MethodID; ++m) inTable.push_back(m->MethodID);
    std::vector<ULONG> expected = c.listed;
    // Both sides are sorted because the order in the table does not matter. Comparing whole
    // vectors fails on an extra or repeated entry as well as on a missing one.
    std::sort(inTable.begin(), inTable.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(inTable, expected) << c.className;
    for (const char *name : c.unreachable) EXPECT_EQ(Qv_FindMethodFromString(nullptr, name), nullptr) << name;
  }
  // The tooltip setter names a paired getter, but that ID has no entry in Root's table. A setter
  // without a getter it can find is left out of a copy, which agrees with the tooltip kept in the
  // copy test above.
  const Qv_Method *tip = Qv_FindMethodFromId(Qv_FindClassFromName("Root"), Qv_SetToolTip);
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(Qv_FindMethodFromId(Qv_FindClassFromName("Root"), tip->PairedID), nullptr);
}
