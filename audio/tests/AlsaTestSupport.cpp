/*
 * Makes a fresh temporary ALSA configuration for one test and reads back the raw 16-bit samples
 * that PCMs wrote to files.
 */
#include "audio/tests/AlsaTestSupport.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

TAlsaConfiguration::TAlsaConfiguration(const std::string& Configuration) {
  std::string Template = (std::filesystem::temp_directory_path() / "veltikan-alsa-XXXXXX").string();
  // mkdtemp fills in the trailing XXXXXX in place, so Template then names the folder it created.
  if (!mkdtemp(Template.data())) throw std::runtime_error("mkdtemp failed");
  Folder = Template;
  std::string Text = Configuration;
  // The search restarts from the front after each replacement, so every "@DIR@" is replaced.
  for (std::size_t At; (At = Text.find("@DIR@")) != std::string::npos;) {
    Text.replace(At, 5, Folder.string());
  }
  const auto File = Folder / "asound.conf";
  std::ofstream(File) << Text;
  // The last argument 1 overwrites any value already set.
  setenv("ALSA_CONFIG_PATH", File.c_str(), 1);
}

TAlsaConfiguration::~TAlsaConfiguration() {
  unsetenv("ALSA_CONFIG_PATH");
  std::error_code Ignored;
  std::filesystem::remove_all(Folder, Ignored);
}

std::vector<std::int16_t> ReadSamples(const std::filesystem::path& File) {
  std::ifstream In(File, std::ios::binary);
  const std::vector<char> Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  // An odd trailing byte is dropped: 5 bytes give 2 samples.
  std::vector<std::int16_t> Samples(Bytes.size() / 2);
  for (std::size_t i = 0; i < Samples.size(); ++i) {  // little-endian, whatever the host
    Samples[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(Bytes[2 * i]) |
                                           (static_cast<std::uint8_t>(Bytes[2 * i + 1]) << 8));
  }
  return Samples;
}
