// The loader tests' world: the talk service tests' fixture with the class
// "LoaderService", a device logged in to drivesim with its loader service started, the
// flash as drivesim holds it, and Intel-HEX files of an image written to a temporary
// folder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TalkServiceFixture.h"
#include "TempFolder.h"
#include "update/LoaderService.h"

class LoaderFixture : public TalkServiceFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // drivesim with Options (its drives named there), then a device on Link whose talk
  // service logs in (an offline device's does not) and whose loader service starts.
  void StartSim(std::vector<std::string> Options);
  vt::TLoaderService* StartLoader(const TLink& Link, bool Offline = false);
  // The bytes of the flash from Address as drivesim's log shows them (hexadecimal pairs).
  std::string Flash(const std::string& Drive, std::uint32_t Address, std::size_t Count);

  std::unique_ptr<drivesim::TDriveSim> Sim;
  TempFolder Folder;
};

// Bytes that differ from one to the next.
std::string ImageBytes(std::size_t Size, int Seed);
// Image as an Intel-HEX file text: an extended linear address record for the upper half
// of Address, data records of 16 bytes whose addresses advance by AddressStep, the end
// record; lines ended by CR LF.
std::string HexText(std::uint32_t Address, const std::string& Image, std::uint32_t AddressStep = 16);
// One record's text, checksum included, without line end.
std::string HexRecord(std::uint8_t Type, std::uint16_t Address, const std::string& Data);
