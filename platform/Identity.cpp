/*
 * Derives a computer ID from the Linux sysfs tree: the serial of the first physical disk, else the
 * first usable network adapter address. Spaces are removed from the result, and the listed serials
 * map to one fixed ID. The sysfs and udev folders are parameters of diskSerialFrom and
 * adapterAddressesFrom, and the public readers pass the live paths. The host name, login name and
 * IPv4 readers use the C library and give an empty string, or the loopback address, when a lookup
 * fails.
 */
#include "platform/Identity.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace platform {

namespace fs = std::filesystem;

namespace {

// Two machines of the wholesaler share one registration on the server: their disk serials
// map to one fixed computer ID.
constexpr std::array<const char*, 2> kSharedDiskSerials = {"WD4CX8K2NT7N5QA", "S4EVNF0M613251K"};
constexpr const char* kSharedComputerId = "100420073306";

std::string trim(std::string s) {
    // Any byte up to and including the space character counts as blank, so trailing newlines and
    // NULs from sysfs files are dropped.
    const auto blank = [](unsigned char c) { return c <= ' '; };
    while (!s.empty() && blank(static_cast<unsigned char>(s.back()))) s.pop_back();
    std::size_t start = 0;
    while (start < s.size() && blank(static_cast<unsigned char>(s[start]))) ++start;
    return s.substr(start);
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file reads as empty, which every caller treats as absent.
    if (!in) return {};
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string readTrimmed(const fs::path& path) { return trim(readFile(path)); }

bool pathExists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

bool isPhysicalDisk(const fs::path& dir) {
    const std::string name = dir.filename().string();
    // Optical and floppy drives have a device too but are no disks.
    if (name.rfind("sr", 0) == 0 || name.rfind("fd", 0) == 0) return false;
    if (!pathExists(dir / "device")) return false;  // loop, zram, dm-*, md* have none
    // A missing removable file reads as empty and so counts as fixed.
    return readTrimmed(dir / "removable") != "1";
}

std::string serialFromUdev(const fs::path& udevDataDir, const std::string& majorMinor) {
    if (majorMinor.empty()) return {};
    // The udev database names a block device's file as b followed by major:minor, which is the
    // content of the disk's dev file, for example b8:0.
    std::istringstream lines(readFile(udevDataDir / ("b" + majorMinor)));
    const std::string key = "E:ID_SERIAL_SHORT=";
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(key, 0) == 0) return trim(line.substr(key.size()));
    return {};
}

// SCSI unit serial number page: 4 header bytes, the length in byte 3, then the serial.
std::string serialFromVpdPage(const fs::path& path) {
    const std::string page = readFile(path);
    if (page.size() < 4) return {};
    // Example: a 24-byte page whose byte 3 is 40 yields the 20 bytes after the header, trimmed.
    const std::size_t len = static_cast<unsigned char>(page[3]);
    return trim(page.substr(4, std::min(len, page.size() - 4)));
}

std::string hexByte(unsigned value) {
    static const char digits[] = "0123456789ABCDEF";
    return {digits[(value >> 4) & 0xF], digits[value & 0xF]};
}

// "aa:bb:cc:dd:ee:ff" -> "AA-BB-CC-DD-EE-FF"; empty unless exactly six bytes.
std::string formatAddress(const std::string& sysfsAddress) {
    std::string out;
    int bytes = 0;
    std::istringstream in(sysfsAddress);
    for (std::string part; std::getline(in, part, ':');) {
        // Each part is one or two hex digits, so 0:1a:2b:3c:4d:5e gives 00-1A-2B-3C-4D-5E, and
        // five parts give an empty string.
        if (part.empty() || part.size() > 2) return {};
        unsigned value = 0;
        for (char c : part) {
            if (!std::isxdigit(static_cast<unsigned char>(c))) return {};
            value = value * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c))
                                                          ? c - '0'
                                                          : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10);
        }
        if (bytes++) out += '-';
        out += hexByte(value);
    }
    return bytes == 6 ? out : std::string();
}

constexpr const char* kZeroAddress = "00-00-00-00-00-00";

std::string safely(const std::function<std::string()>& reading) {
    if (!reading) return {};
    try {
        return reading();
    } catch (...) {
        return {};
    }
}

// The entries of a folder; reading stops quietly at the first error (a folder that vanishes or
// cannot be read while it is walked), since the identity readers never fail.
std::vector<fs::path> entriesOf(const std::string& dir) {
    std::vector<fs::path> out;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    // increment takes an error code instead of ++, so a failure ends the loop rather than
    // throwing.
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) out.push_back(it->path());
    return out;
}

}  // namespace

std::string diskSerialFrom(const std::string& sysBlockDir, const std::string& udevDataDir) {
    std::vector<fs::path> disks;
    for (const fs::path& entry : entriesOf(sysBlockDir))
        if (isPhysicalDisk(entry)) disks.push_back(entry);
    if (disks.empty()) return {};
    // Sorting by path makes the choice repeatable; for example, nvme0n1 comes before sda.
    std::sort(disks.begin(), disks.end());
    const fs::path& disk = disks.front();
    // Sources are tried in order: udev, the device serial, the disk's own serial, then the SCSI
    // serial page; the first non-empty one wins.
    std::string serial = serialFromUdev(udevDataDir, readTrimmed(disk / "dev"));
    if (serial.empty()) serial = readTrimmed(disk / "device" / "serial");
    if (serial.empty()) serial = readTrimmed(disk / "serial");  // virtio
    if (serial.empty()) serial = serialFromVpdPage(disk / "device" / "vpd_pg80");
    return upper(serial);
}

std::vector<std::string> adapterAddressesFrom(const std::string& sysNetDir) {
    struct Adapter {
        bool physical;
        long index;
        std::string address;
    };
    std::vector<Adapter> adapters;
    for (const fs::path& dir : entriesOf(sysNetDir)) {
        const std::string type = readTrimmed(dir / "type");
        if (type == "772") continue;  // loopback
        const std::string flags = readTrimmed(dir / "flags");
        if (!flags.empty() && (std::strtoul(flags.c_str(), nullptr, 0) & 0x8)) continue;  // IFF_LOOPBACK
        std::string address = formatAddress(readTrimmed(dir / "address"));
        if (address.empty()) continue;
        // An adapter counts as physical when it has a device link; an unreadable ifindex parses as
        // 0.
        adapters.push_back({pathExists(dir / "device"), std::strtol(readTrimmed(dir / "ifindex").c_str(), nullptr, 10),
                            std::move(address)});
    }
    // Physical adapters come first, then lower interface index.
    std::sort(adapters.begin(), adapters.end(), [](const Adapter& a, const Adapter& b) {
        if (a.physical != b.physical) return a.physical;
        return a.index < b.index;
    });
    std::vector<std::string> out;
    for (auto& a : adapters) out.push_back(std::move(a.address));
    return out;
}

// Returns the first non-zero address. When all addresses are zero, the last one is returned, and
// an empty list gives an empty string. Example: a zero address followed by 00-11-22-33-44-55 gives
// the latter.
std::string pickAdapterAddress(const std::vector<std::string>& addresses) {
    std::string value;
    for (const auto& address : addresses) {
        value = address;
        if (value != kZeroAddress) break;
    }
    return value;
}

std::string DiskSeriNoAl() { return diskSerialFrom("/sys/block", "/run/udev/data"); }

std::string MacAdresiAl() { return pickAdapterAddress(adapterAddressesFrom("/sys/class/net")); }

std::string BilgisayarAdiAl() {
    char name[256] = {};
    // The buffer is zeroed and one byte less than its size is passed, so the name stays terminated
    // even when it is truncated.
    if (gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

std::string KullaniciAdiAl() {
    std::array<char, 4096> buffer{};
    passwd pw{};
    passwd* result = nullptr;
    // The password database entry of the real user is preferred; the login name is the fallback,
    // then an empty string.
    if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_name)
        return result->pw_name;
    char login[256] = {};
    if (getlogin_r(login, sizeof login - 1) == 0) return login;
    return {};
}

std::string IcIpAl() {
    const std::string fallback = "127.0.0.1";
    const std::string host = BilgisayarAdiAl();
    if (host.empty()) return fallback;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* answer = nullptr;
    // Only the first IPv4 answer for the host name is used; any failure keeps the loopback
    // address.
    if (getaddrinfo(host.c_str(), nullptr, &hints, &answer) != 0 || !answer) return fallback;
    std::string out = fallback;
    char text[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(answer->ai_addr);
    if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) out = text;
    freeaddrinfo(answer);
    return out;
}

std::string deriveComputerId(const std::function<std::string()>& diskSerial,
                             const std::function<std::string()>& adapterAddress) {
    // safely turns an empty function or a thrown exception into an empty string, so a failing disk
    // reader falls back to the adapter address.
    std::string value = trim(safely(diskSerial));
    if (value.empty()) value = trim(safely(adapterAddress));
    value.erase(std::remove(value.begin(), value.end(), ' '), value.end());
    // The comparison happens after the spaces are removed.
    for (const char* shared : kSharedDiskSerials)
        if (value == shared) return kSharedComputerId;
    return value;
}

std::string BilgisayarIdBul() { return deriveComputerId(DiskSeriNoAl, MacAdresiAl); }

}  // namespace platform
