#include "tests/support/fakegige.h"

#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// A file of the script's control folder as this Windows process sees it (Wine maps Z: to /).
std::string ControlFile(const char* name) {
    const char* folder = std::getenv("QUORIN_FAKE_GIGE_CONTROL");
    std::string path = std::string("Z:") + (folder ? folder : "") + "/" + name;
    for (char& c : path) {
        if (c == '/')
            c = '\\';
    }
    return path;
}

}  // namespace

bool BesideFakeGige() {
    return std::getenv("QUORIN_FAKE_GIGE_CONTROL") != nullptr;
}

bool ControlFakeGige(const char* request, const char* done) {
    std::ofstream(ControlFile(request)).put('\n');
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (GetFileAttributesA(ControlFile(done).c_str()) != INVALID_FILE_ATTRIBUTES)
            return true;
        Sleep(50);
    }
    return false;
}
