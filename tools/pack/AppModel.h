// What the packer writes: an application container described field by field, with every
// bank and element kind; the folder reader fills it and the container writer stores it.
#pragma once

#include "core/BuiltinClassNames.h"
#include "core/ContainerFormat.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Pack {

struct ElementModel {
  ContainerFormat::ElementHead head;
  // Binary, string and animation elements: the payload; pictures: the raw pixel rows
  // (pitch x height, top row first) or the image file when the storage is an image file.
  std::vector<uint8_t> data;
  bool compress = true;
  // Pictures only.
  ContainerFormat::ImageHead image;
  std::vector<uint8_t> mask;  // width x height bytes; written when image.flags has the mask bit
};

struct BankModel {
  ContainerFormat::BankHead head;
  // A bank kept in a file of its own: the path recorded in the section (the packer writes the
  // bank there); empty when the bank follows in the container.
  std::string file;
  std::vector<ContainerFormat::PaletteBytes> palettes;  // pictures only: the palette table
  std::vector<std::optional<ElementModel>> elements;    // an empty slot has no element
};

struct SectionModel {
  bool settingsDialog = false;
  bool hasHeader = true;
  ContainerFormat::SectionHeader header;
  std::optional<uint16_t> versionPatch;
  std::optional<std::string> initSource;
  std::optional<ContainerFormat::GameInputSettings> gameInput;
  std::vector<BankModel> banks;
};

struct AppModel {
  uint32_t version = ContainerFormat::kVersionCurrent;
  bool hasHeader = true;
  ContainerFormat::HeaderWords headerWords;
  std::vector<std::string> classNames;
  std::vector<SectionModel> sections;
  int level = 9;  // deflate level of compressed blocks
};

// The class-name list that current containers carry: the built-in classes by class id.
std::vector<std::string> CurrentClassNames();

}  // namespace Pack
