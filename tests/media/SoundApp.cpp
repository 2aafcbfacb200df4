// Test aid: applications with a media bank.
#include "tests/media/SoundApp.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "core/RunProgram.h"
#include "tools/pack/ContainerWriter.h"

// Builds one section with the source bank first and the media bank, if there is one, after it.
Pack::AppModel MediaApp(const std::string& script, uint32_t bankType, const std::string& prefix,
                        const std::vector<std::vector<uint8_t>>& elements) {
  Pack::AppModel app;
  app.classNames = Pack::CurrentClassNames();
  Pack::SectionModel section;
  section.header.name = "Sounds";
  Pack::BankModel sources;
  sources.head.type = ContainerFormat::kBankSources;
  sources.head.name = "Sources";
  Pack::ElementModel main;
  main.head.name = "Main.src";
  main.data.assign(script.begin(), script.end());
  sources.elements.emplace_back(main);
  section.banks.push_back(sources);
  // Without elements the media bank is left out altogether instead of being written empty.
  if (!elements.empty()) {
    Pack::BankModel bank;
    bank.head.type = bankType;
    // The type doubles as an index into the names, so it must be a valid bank type.
    bank.head.name = ContainerFormat::kBankNames[bankType];
    for (size_t i = 0; i < elements.size(); ++i) {
      Pack::ElementModel e;
      // Names count from 1 while script indexes count from 0: index 1 is "Music2".
      e.head.name = prefix + std::to_string(i + 1);
      e.data = elements[i];
      bank.elements.emplace_back(e);
    }
    section.banks.push_back(bank);
  }
  app.sections.push_back(section);
  return app;
}

Pack::AppModel SoundApp(const std::string& script, const std::vector<std::vector<uint8_t>>& sounds) {
  return MediaApp(script, ContainerFormat::kBankSounds, "Sound", sounds);
}

int RunPackedApp(const Pack::AppModel& app) {
  // Takes its name from the running test, so this works only inside one.
  std::string path = testing::TempDir() + testing::UnitTest::GetInstance()->current_test_info()->name() + ".app";
  Pack::WriteFileBytes(path, Pack::WriteContainer(app));
  int code = RunInterpreter(nullptr, "", path.c_str());
  std::remove(path.c_str());
  return code;
}

// Check takes up the first line, so lines of the script are numbered one higher in the program.
std::string WithChecks(const std::string& script) { return "Function Check(c) { if (!c) x = 1 / 0; }\n" + script; }
