// A motor-data repository for the tests: python3's http.server on a free port of
// 127.0.0.1, serving a folder over HTTP or HTTPS with a certificate of a test CA that
// openssl makes in a temporary folder; and the packages it serves, built with tar or,
// for names tar would not write, with python3's tarfile.
#pragma once

#include <QProcess>
#include <QStringList>

#include <sys/prctl.h>

#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "TempFolder.h"

namespace vt::test {

namespace fs = std::filesystem;

inline void RunCommand(const std::string& Command) {
  if (std::system((Command + " >/dev/null 2>&1").c_str()) != 0) throw std::runtime_error("failed: " + Command);
}

// A CA and a server certificate for 127.0.0.1 signed by it.
class TTestCA {
 public:
  TTestCA() {
    const std::string d = Folder.Path().string() + "/";
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    RunCommand("openssl req -x509" + ec + " -keyout " + d + "ca.key -out " + d +
               "ca.pem -days 2 -subj /CN=VorlixTestCA" +
               " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign");
    RunCommand("openssl req" + ec + " -keyout " + d + "server.key -out " + d + "server.csr -subj /CN=127.0.0.1");
    std::ofstream(d + "ext.cnf") << "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n";
    RunCommand("openssl x509 -req -in " + d + "server.csr -CA " + d + "ca.pem -CAkey " + d +
               "ca.key -CAcreateserial -out " + d + "server.pem -days 2 -extfile " + d + "ext.cnf");
  }
  std::string CAFile() const { return (Folder.Path() / "ca.pem").string(); }
  std::string Certificate() const { return (Folder.Path() / "server.pem").string(); }
  std::string Key() const { return (Folder.Path() / "server.key").string(); }

 private:
  TempFolder Folder;
};

// Serves Root until destroyed; with a CA over HTTPS.
class TPackageServer {
 public:
  explicit TPackageServer(const fs::path& Root, const TTestCA* CA = nullptr) {
    static const char* script = R"(
import functools, http.server, ssl, sys
class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args): pass
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), functools.partial(Quiet, directory=sys.argv[1]))
if len(sys.argv) > 2:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[2], sys.argv[3])
    server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
)";
    QStringList arguments{"-c", script, QString::fromStdString(Root.string())};
    if (CA) arguments << QString::fromStdString(CA->Certificate()) << QString::fromStdString(CA->Key());
    // The server goes with the process that started it, also when a test's child ends
    // with _Exit and runs no destructor.
    Process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    Process.start("python3", arguments);
    if (!Process.waitForReadyRead(20000)) throw std::runtime_error("the package server did not start");
    Port = Process.readLine().trimmed().toInt();
    Scheme = CA ? "https" : "http";
  }
  ~TPackageServer() {
    Process.kill();
    Process.waitForFinished(5000);
  }
  std::string URL(const std::string& Path) const {
    return Scheme + "://127.0.0.1:" + std::to_string(Port) + "/" + Path;
  }

 private:
  QProcess Process;
  int Port = 0;
  std::string Scheme;
};

inline void WriteFile(const fs::path& File, const std::string& Text) {
  fs::create_directories(File.parent_path());
  std::ofstream(File, std::ios::binary) << Text;
}

// The gzip-compressed tar archive of Folder's content.
inline void PackFolder(const fs::path& Folder, const fs::path& Archive) {
  RunCommand("tar -czf '" + Archive.string() + "' -C '" + Folder.string() + "' .");
}

// An archive with one member of that name (tar itself would not write "../x").
inline void PackMember(const fs::path& Archive, const std::string& Member) {
  RunCommand("python3 -c \"import io,tarfile,sys; t=tarfile.open(sys.argv[1],'w:gz'); i=tarfile.TarInfo(sys.argv[2]); "
      "i.size=2; t.addfile(i, io.BytesIO(b'x\\n')); t.close()\" '" + Archive.string() + "' '" + Member + "'");
}

// A motor-data package below Root: a change log of two sections (the older one with a
// version 43 entry the wizard cannot read), the description table and two motor files of
// the family "VXLM".
inline void WriteMotorPackage(const fs::path& Root) {
  WriteFile(Root / "trunk/MotorLog.txt",
            "update_20240301\r\nPath;Min\r\n\\Motors\\VXLM\\0150-2501_20240301.adf;30\r\n"
            "update_20231201\r\nPath;Min\r\n\\Motors\\VXLM\\0150-2502_20231201.adf;70\r\n"
            "\\Motors\\VXLM\\0150-2503_20231201.adf;43\r\n");
  WriteFile(Root / "trunk/Art_Description.csv", "0150-2501;VX-LM01/23x80\r\n0150-2502;VX-LM01-37x120\r\n");
  WriteFile(Root / "trunk/Motors/VXLM/0150-2501_20240301.adf", "[D\r\n /Version 30\r\n]\r\n");
  WriteFile(Root / "trunk/Motors/VXLM/0150-2502_20231201.adf", "[D\r\n /Version 70\r\n]\r\n");
}

}  // namespace vt::test
