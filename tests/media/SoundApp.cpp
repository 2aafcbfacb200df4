// Test aid: applications with a sound bank.
#include "tests/media/SoundApp.h"

Pack::AppModel SoundApp(const std::string& script, const std::vector<std::vector<uint8_t>>& sounds) {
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
  if (!sounds.empty()) {
    Pack::BankModel bank;
    bank.head.type = ContainerFormat::kBankSounds;
    bank.head.name = "Sounds";
    for (size_t i = 0; i < sounds.size(); ++i) {
      Pack::ElementModel e;
      e.head.name = "Sound" + std::to_string(i + 1);
      e.data = sounds[i];
      bank.elements.emplace_back(e);
    }
    section.banks.push_back(bank);
  }
  app.sections.push_back(section);
  return app;
}
