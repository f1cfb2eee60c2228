// The one write rule, through every writer of the command line and the document: set and apply
// as the commands run and as their calls on the document, the document's single-write steps (as a
// window edit makes them), eeprom-inject and image. The same request gets the same answer from
// each, and a refused request leaves every byte as it was. The window runs the same table
// (tests/window/WriteRulesTest.cpp).
// SPDX-License-Identifier: MIT
#include <optional>
#include <string>
#include <vector>

#include "ToolTestSupport.h"
#include "WriteRequests.h"
#include "document/Document.h"
#include "document/ProfileApply.h"
#include "settings/SettingNames.h"
#include "tools/ImageSettings.h"

namespace zarn {
namespace {

using test::Bytes;
namespace requests = test::requests;

// The board of the tests after the table.
constexpr std::uint32_t kBlockAt = 0x100;
constexpr std::uint32_t kBlockLength = 0x200;
constexpr std::size_t kImageSize = 0x1000;

// Opens the case's board in a document as a load would.
std::unique_ptr<Document> Open(const requests::Case& c) {
  const Bytes bytes = requests::ImageOf(c);
  ImageBuffer image;
  // The image is read as a file of its size would be.
  test::TempDir dir;
  test::WriteFile(dir.File("a.bin"), bytes);
  EXPECT_TRUE(image.ReadImage(dir.File("a.bin")));
  EXPECT_TRUE(image.FindSetupBlock());
  SettingsFile settings;
  EXPECT_EQ(settings.Load(requests::SettingsOf(c)), SettingsResult::kLoaded);
  auto doc = std::make_unique<Document>();
  doc->Adopt(std::move(image), std::move(settings));
  return doc;
}

Bytes Now(const Document& doc) {
  return Bytes(doc.Image().Data(), doc.Image().Data() + doc.Image().ImageSize());
}

// What each writer said: whether it wrote, and why not.
struct Answer {
  bool written = false;
  std::string why;
};

Answer BySet(const requests::Case& c, Bytes& after) {
  auto doc = Open(c);
  const auto problems = tool::ApplySettings(*doc, requests::Assignments(c));
  after = Now(*doc);
  return {problems.empty(), problems.empty() ? "" : problems.front()};
}

Answer ByProfile(const requests::Case& c, Bytes& after) {
  auto doc = Open(c);
  const ProfileParse parsed = ParseProfile(requests::ProfileOf(c));
  EXPECT_TRUE(parsed.profile) << parsed.error;
  if (!parsed.profile) return {false, parsed.error};
  const ProfileReport report = ApplyProfile(*doc, *parsed.profile, "apply", true);
  after = Now(*doc);
  if (report.refused) return {false, *report.refused};
  for (const ProfileResult& r : report.results)
    if (!Applied(r.outcome)) return {false, r.why};
  return {true, ""};
}

// The document's steps as a window edit makes them: one for each value, as a list's choice or
// a field left.
Answer ByDocumentSteps(const requests::Case& c, Bytes& after) {
  auto doc = Open(c);
  Answer answer{true, ""};
  for (const std::string& a : requests::Assignments(c)) {
    const std::size_t eq = a.find('=');
    const std::string name = a.substr(0, eq), value = a.substr(eq + 1);
    const FoundSetting found = SettingNames(doc->Plan()).Find(name);
    EXPECT_EQ(found.kind, NameLookup::kFound) << name;
    if (found.kind != NameLookup::kFound) return {false, "not found"};
    const PlannedControl& pc = doc->Plan().controls[*found.control];
    Outcome done = pc.kind == ControlKind::kText
                       ? doc->StoreText(*found.control, value, name)
                       : doc->StoreChoice(*found.control, std::stoul(value.substr(1)), name);
    if (!done) answer = {false, done.why};
  }
  after = Now(*doc);
  return answer;
}

// The commands, as a person runs them, on the case's files in a folder of their own: the image
// (a.bin), its settings file, and what the command takes besides. after is the image the command
// left (out.bin), or the image as it was when it wrote none.
struct Files {
  test::TempDir dir;
  explicit Files(const requests::Case& c) {
    test::WriteFile(dir.File("a.bin"), requests::ImageOf(c));
    test::WriteFile(dir.File("00001234.dat"), requests::SettingsOf(c));
  }
  std::string Path(const std::string& name) const { return test::Quote(dir.File(name)); }
  std::string Settings() const { return " --settings " + test::Quote(dir.path().string()); }
  Answer Run(const std::string& args, Bytes& after) const {
    const auto run = test::RunTool(args, dir);
    const bool wrote = std::filesystem::exists(dir.File("out.bin"));
    EXPECT_EQ(wrote, run.status == 0) << args << "\n" << run.err;
    after = test::ReadFile(dir.File(wrote ? "out.bin" : "a.bin"));
    // A command says why on standard error; apply's report, on standard output, says it too.
    return {run.status == 0, run.err + run.out};
  }
};

Answer BySetCommand(const requests::Case& c, Bytes& after) {
  const Files f(c);
  std::string args = "set " + f.Path("a.bin") + f.Settings() + " -o " + f.Path("out.bin");
  for (const std::string& a : requests::Assignments(c)) args += " " + test::Quote(a);
  return f.Run(args, after);
}

Answer ByApplyCommand(const requests::Case& c, Bytes& after) {
  const Files f(c);
  const std::string profile = requests::ProfileOf(c);
  test::WriteFile(f.dir.File("p.toml"), Bytes(profile.begin(), profile.end()));
  return f.Run("apply " + f.Path("a.bin") + " " + f.Path("p.toml") + f.Settings() + " -o " +
                   f.Path("out.bin"),
               after);
}

Answer ByEepromInject(const requests::Case& c, Bytes& after) {
  const Files f(c);
  test::WriteFile(f.dir.File("e.eep"), requests::EepromOf(c, requests::ImageOf(c)));
  return f.Run("eeprom-inject " + f.Path("a.bin") + " " + f.Path("e.eep") + f.Settings() + " -o " +
                   f.Path("out.bin"),
               after);
}

Answer ByImage(const requests::Case& c, Bytes& after) {
  const Files f(c);
  const std::string description = requests::DescriptionOf(c);
  test::WriteFile(f.dir.File("d.toml"), Bytes(description.begin(), description.end()));
  return f.Run("image " + f.Path("d.toml") + " " + f.Path("out.bin"), after);
}

// The bytes of the case's fields.
Bytes Fields(const requests::Case& c, const Bytes& image) {
  Bytes out;
  for (const requests::Setting& s : c.settings)
    out.insert(out.end(), image.begin() + requests::kBlockAt + s.offset,
               image.begin() + requests::kBlockAt + s.offset + s.size);
  return out;
}

TEST(WriteRule, EveryWriterGivesTheSameAnswer) {
  for (const requests::Case& k : requests::Cases()) {
    SCOPED_TRACE(k.what);
    const Bytes before = requests::ImageOf(k);
    ASSERT_EQ(Now(*Open(k)), before);
    Bytes after;
    std::vector<std::pair<const char*, Answer>> answers;
    answers.push_back({"set", BySet(k, after)});
    if (k.refused) {
      EXPECT_EQ(after, before) << "set";
    }
    const Bytes bySet = after;
    answers.push_back({"apply", ByProfile(k, after)});
    if (k.refused) {
      EXPECT_EQ(after, before) << "apply";
    }
    if (!k.refused) {
      EXPECT_EQ(after, bySet) << "apply";
    }
    if (k.oneAtATime) {
      answers.push_back({"document steps", ByDocumentSteps(k, after)});
      if (k.refused) {
        EXPECT_EQ(after, before) << "document steps";
      }
    }
    // The commands: the same bytes as their calls, their checksum fixed as a save fixes it.
    Bytes saved = bySet;
    test::FixChecksum(saved, requests::kBlockAt);
    answers.push_back({"set command", BySetCommand(k, after)});
    EXPECT_EQ(after, k.refused ? before : saved) << "set command";
    answers.push_back({"apply command", ByApplyCommand(k, after)});
    EXPECT_EQ(after, k.refused ? before : saved) << "apply command";
    if (k.eeprom) {
      answers.push_back({"eeprom-inject", ByEepromInject(k, after)});
      if (k.refused) {
        EXPECT_EQ(after, before) << "eeprom-inject";
      }
    }
    if (k.image) {
      // A whole image of its own: the fields hold what set writes into them.
      answers.push_back({"image", ByImage(k, after)});
      if (!k.refused) {
        EXPECT_EQ(Fields(k, after), Fields(k, bySet)) << "image";
      }
    }
    for (const auto& [writer, answer] : answers) {
      EXPECT_EQ(answer.written, k.refused == nullptr) << writer << ": " << answer.why;
      if (k.refused) {
        EXPECT_NE(answer.why.find(k.refused), std::string::npos) << writer << ": " << answer.why;
      }
    }
  }
}

// No writer of the command line writes over one of its inputs, whichever: the image (named by
// -o as well), its settings file, the profile, the EEPROM file, the description. Each is refused
// before anything is written, and every file keeps its bytes.
TEST(WriteRule, NoCommandWritesOverOneOfItsInputs) {
  const requests::Case& c = requests::Cases().front();
  const Files f(c);
  const std::string profile = requests::ProfileOf(c), description = requests::DescriptionOf(c);
  test::WriteFile(f.dir.File("p.toml"), Bytes(profile.begin(), profile.end()));
  test::WriteFile(f.dir.File("e.eep"), Bytes(256, 0x5A));
  test::WriteFile(f.dir.File("d.toml"), Bytes(description.begin(), description.end()));
  const std::vector<std::string> files = {"a.bin", "00001234.dat", "p.toml", "e.eep", "d.toml"};
  std::vector<Bytes> before;
  for (const std::string& name : files) before.push_back(test::ReadFile(f.dir.File(name)));
  const std::string image = f.Path("a.bin") + f.Settings();
  for (const std::string& args : {
           "set " + image + " 'P / Name=x' -o " + f.Path("a.bin"),
           "set " + image + " 'P / Name=x' -o " + f.Path("00001234.dat"),
           "apply " + image + " " + f.Path("p.toml") + " -o " + f.Path("p.toml"),
           "apply " + image + " " + f.Path("p.toml") + " -o " + f.Path("00001234.dat"),
           "eeprom-inject " + image + " " + f.Path("e.eep") + " -o " + f.Path("e.eep"),
           "eeprom-inject " + image + " " + f.Path("e.eep") + " -o " + f.Path("00001234.dat"),
           "image " + f.Path("d.toml") + " " + f.Path("d.toml"),
       }) {
    SCOPED_TRACE(args);
    const auto run = test::RunTool(args, f.dir);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("input"), std::string::npos) << run.err;
    for (std::size_t k = 0; k < files.size(); ++k)
      EXPECT_EQ(test::ReadFile(f.dir.File(files[k])), before[k]) << files[k];
  }
}

// Standard output appended to one of a command's inputs (a shell's ">>"): the image, the
// settings file in use, a profile, a description, standard input's file. Refused before
// anything is written, and every file keeps its bytes.
TEST(WriteRule, NoCommandWritesIntoOneOfItsInputsThroughStandardOutput) {
  const requests::Case& c = requests::Cases().front();
  const Files f(c);
  const std::string profile = requests::ProfileOf(c), description = requests::DescriptionOf(c);
  test::WriteFile(f.dir.File("p.toml"), Bytes(profile.begin(), profile.end()));
  test::WriteFile(f.dir.File("d.toml"), Bytes(description.begin(), description.end()));
  const std::vector<std::string> files = {"a.bin", "00001234.dat", "p.toml", "d.toml"};
  std::vector<Bytes> before;
  for (const std::string& name : files) before.push_back(test::ReadFile(f.dir.File(name)));
  const std::string image = f.Path("a.bin") + f.Settings();
  const std::string err = test::Quote(f.dir.File("err"));
  for (const auto& [args, into] : std::vector<std::pair<std::string, std::string>>{
           {"set " + image + " 'P / Name=x' -o -", "a.bin"},
           {"set " + image + " 'P / Name=x' -o -", "00001234.dat"},
           {"export " + image, "a.bin"},
           {"show " + image, "00001234.dat"},
           {"apply " + image + " " + f.Path("p.toml") + " -o " + f.Path("out.bin"), "p.toml"},
           {"export " + image + " --changed-from " + f.Path("p.toml"), "p.toml"},
           {"dump " + f.Path("00001234.dat"), "00001234.dat"},
           {"compile - " + f.Path("out.dat") + " <" + f.Path("d.toml"), "d.toml"},
           {"learn " + f.Path("a.bin") + " " + f.Path("a.bin"), "a.bin"},
       }) {
    SCOPED_TRACE(args + " >> " + into);
    const int status =
        test::RunCommand(std::string(ZARN_TOOL) + " " + args + " >>" + f.Path(into) + " 2>" + err);
    EXPECT_NE(status, 0);
    const Bytes said = test::ReadFile(f.dir.File("err"));
    EXPECT_NE(std::string(said.begin(), said.end()).find("standard output"), std::string::npos)
        << std::string(said.begin(), said.end());
    for (std::size_t k = 0; k < files.size(); ++k)
      EXPECT_EQ(test::ReadFile(f.dir.File(files[k])), before[k]) << files[k];
    EXPECT_FALSE(std::filesystem::exists(f.dir.File("out.bin")));
    EXPECT_FALSE(std::filesystem::exists(f.dir.File("out.dat")));
  }
}

// The EEPROM place is written by inject alone; over the header it is refused like a setting.
TEST(WriteRule, AnEepromPlaceOverTheHeaderIsNeverWritten) {
  for (const std::uint32_t at : {kBlockAt - 4, kBlockAt + 16, kBlockAt + 0x40}) {
    SCOPED_TRACE(at);
    test::SettingsBuilder b;
    b.Eeprom(kImageSize, at, {0xEE, 0x01});
    b.Page("P");
    Bytes bytes = test::MakeImage(kImageSize, kBlockAt, 0x1234, kBlockLength);
    bytes[at] = 0xEE;
    bytes[at + 1] = 0x01;
    test::FixChecksum(bytes, kBlockAt);
    test::TempDir dir;
    test::WriteFile(dir.File("a.bin"), bytes);
    Document doc;
    ASSERT_TRUE(doc.ReadImage(dir.File("a.bin")));
    ASSERT_TRUE(doc.FindSetupBlock());
    SettingsFile settings;
    ASSERT_EQ(settings.Load(b.Build()), SettingsResult::kLoaded);
    doc.AdoptSettings(std::move(settings));
    EepromBytes chip;
    chip.fill(0x5A);
    const Outcome injected = doc.InjectEeprom(chip, "Inject EEProm");
    if (at == kBlockAt + 0x40) {
      EXPECT_TRUE(injected) << injected.why;
      EXPECT_TRUE(doc.IsModified());
      ASSERT_TRUE(doc.Undo());
      EXPECT_FALSE(doc.IsModified());
    } else {
      EXPECT_EQ(injected.refusal, Refusal::kHeader) << injected.why;
      EXPECT_EQ(Now(doc), bytes);
      EXPECT_FALSE(doc.CanUndo());
    }
  }
}

// Outputs that are inputs, and a file another program changed: the document refuses both, and
// the command line says so in its own words.
TEST(WriteRule, OutputsThatAreInputsAndFilesChangedOnDiskAreRefused) {
  test::TempDir dir;
  test::SettingsBuilder b;
  b.Page("P").LabelledText("Name", b.Field(0x40, 8));
  Bytes bytes = test::MakeImage(kImageSize, kBlockAt, 0x1234, kBlockLength);
  test::FixChecksum(bytes, kBlockAt);
  test::WriteFile(dir.File("a.bin"), bytes);
  test::WriteFile(dir.File("1234.dat"), b.Build());
  Document doc;
  ASSERT_TRUE(doc.ReadImage(dir.File("a.bin")));
  ASSERT_TRUE(doc.FindSetupBlock());
  SettingsFile settings;
  ASSERT_EQ(settings.Load(b.Build()), SettingsResult::kLoaded);
  doc.AdoptSettings(std::move(settings), dir.File("1234.dat"));

  EXPECT_EQ(doc.CheckOutput(dir.File("a.bin")).refusal, Refusal::kOutputIsInput);
  EXPECT_EQ(doc.CheckOutput(dir.File("./1234.dat")).refusal, Refusal::kOutputIsInput);
  EXPECT_TRUE(doc.CheckOutput(dir.File("other.toml")));
  EXPECT_EQ(doc.SaveAs(dir.File("1234.dat")).refusal, Refusal::kOutputIsInput);
  EXPECT_EQ(test::ReadFile(dir.File("1234.dat")), b.Build());

  ASSERT_TRUE(doc.StoreText(1, "Mine", "Name"));
  EXPECT_FALSE(doc.ChangedOnDisk());
  // Another program replaces the file; our save must not remove its change.
  Bytes theirs = bytes;
  theirs[0x10] ^= 0xFF;
  test::WriteFile(dir.File("b.bin"), theirs);
  std::filesystem::rename(dir.File("b.bin"), dir.File("a.bin"));
  EXPECT_TRUE(doc.ChangedOnDisk());
  EXPECT_EQ(doc.Save().refusal, Refusal::kChangedOnDisk);
  EXPECT_EQ(test::ReadFile(dir.File("a.bin")), theirs);
  EXPECT_TRUE(doc.IsModified());
  // Told to overwrite, the save writes ours and the file is the saved one again.
  EXPECT_TRUE(doc.Save(true));
  EXPECT_FALSE(doc.ChangedOnDisk());
  EXPECT_FALSE(doc.IsModified());
  // Touched with the same bytes, the file counts as unchanged.
  const Bytes ours = test::ReadFile(dir.File("a.bin"));
  test::WriteFile(dir.File("c.bin"), ours);
  std::filesystem::rename(dir.File("c.bin"), dir.File("a.bin"));
  EXPECT_FALSE(doc.ChangedOnDisk());

  // The command line: set in place after another program's change within the command is not
  // something a test can time, but -o onto the settings file is refused before anything runs.
  const auto run = test::RunTool("set " + test::Quote(dir.File("a.bin")) + " --settings " +
                                     test::Quote(dir.path().string()) + " -o " +
                                     test::Quote(dir.File("1234.dat")) + " 'P / Name=x'",
                                 dir);
  EXPECT_NE(run.status, 0);
  EXPECT_EQ(test::ReadFile(dir.File("1234.dat")), b.Build());
}

}  // namespace
}  // namespace zarn
