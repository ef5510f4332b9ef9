// picturelists: writes the motor wizard's picture list files (".dat", a PNG strip each)
// into OUTPUT_FOLDER, each picture drawn from the actuator drawings of IMAGES_FOLDER as
// the wizard draws its paint boxes (PictureLists.h). tools/actuator_drawings.py runs it
// after writing the drawings. Exit code 0 when every list was written.
#include <QGuiApplication>
#include <QImage>
#include <QSaveFile>
#include <QString>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "motorwizard/forms/PictureLists.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: picturelists IMAGES_FOLDER OUTPUT_FOLDER\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  const std::string images = std::string(argv[1]) + "/";
  const std::filesystem::path output = argv[2];
  try {
    for (const vt::TPictureListFile& list : vt::PictureListFiles) {
      const std::filesystem::path file = output / (std::string(list.Name) + ".dat");
      // Written aside and put in place whole.
      QSaveFile out(QString::fromStdString(file.string()));
      if (!out.open(QIODevice::WriteOnly) || !vt::DrawPictureList(list, images).save(&out, "PNG") || !out.commit()) {
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
        return 1;
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
