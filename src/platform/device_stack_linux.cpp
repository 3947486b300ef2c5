// SPDX-License-Identifier: MIT
// The device stack on Linux: see device_stack.h.
#include "platform/device_stack.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <unistd.h>

#include "platform/posix_support.h"

namespace {

// The device number in a sysfs "dev" file ("MAJOR:MINOR").
bool wavSysDevice(const std::string& file, dev_t* device)
{
    std::FILE* f = std::fopen(file.c_str(), "re");
    if (f == nullptr)
        return false;
    char text[32] = {};
    bool read = std::fgets(text, sizeof text, f) != nullptr;
    static_cast<void>(std::fclose(f));
    char* end = nullptr;
    unsigned long major = std::strtoul(text, &end, 10);
    if (!read || end == text || *end != ':')
        return false;
    const char* minorText = end + 1;
    unsigned long minor = std::strtoul(minorText, &end, 10);
    if (end == minorText)
        return false;
    *device = makedev(static_cast<unsigned>(major), static_cast<unsigned>(minor));
    return true;
}

}  // namespace

bool wavStackHolds(dev_t device, const WavTarget& target, int depth)
{
    if (target.block && target.device == device)
        return true;
    if (depth == 0)
        return false;
    const std::string sys =
        "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
    dev_t next = 0;
    if (::access((sys + "/partition").c_str(), F_OK) == 0 && wavSysDevice(sys + "/../dev", &next) &&
        wavStackHolds(next, target, depth - 1))
        return true;
    if (DIR* members = ::opendir((sys + "/slaves").c_str()); members != nullptr) {
        bool held = false;
        // NOLINTNEXTLINE(concurrency-mt-unsafe): a directory stream of its own
        while (const dirent* member = ::readdir(members)) {
            if (member->d_name[0] != '.' &&
                wavSysDevice(sys + "/slaves/" + member->d_name + "/dev", &next) &&
                wavStackHolds(next, target, depth - 1)) {
                held = true;
                break;
            }
        }
        static_cast<void>(::closedir(members));
        if (held)
            return true;
    }
    std::FILE* loop = std::fopen((sys + "/loop/backing_file").c_str(), "re");
    if (loop == nullptr)
        return false;
    std::string backing;
    for (int c = std::fgetc(loop); c != EOF && c != '\n'; c = std::fgetc(loop))
        backing += static_cast<char>(c);
    static_cast<void>(std::fclose(loop));
    struct stat st;
    if (::stat(backing.c_str(), &st) != 0)
        return false;
    if (target.file && wavSameFile(wavIdOf(st), target.id))
        return true;
    return wavStackHolds(st.st_dev, target, depth - 1);
}
