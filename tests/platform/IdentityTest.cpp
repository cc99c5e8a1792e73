/*
 * Tests the machine-identity helpers in platform. deriveComputerId takes its disk serial and
 * adapter address sources as callables, pickAdapterAddress chooses one address from a list, and
 * diskSerialFrom and adapterAddressesFrom read a fake folder tree that the FakeSystem fixture
 * builds in a temporary directory. The last test calls the live readers on the machine running the
 * tests, so it checks only the shape of their results.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/Identity.h"

namespace fs = std::filesystem;

namespace {

// Wraps a fixed value in a reader callable, so a case can stand in for a disk or adapter source
// without touching the system.
std::function<std::string()> gives(std::string value) {
    return [value] { return value; };
}
// A reader that throws, to show that deriveComputerId catches a failing source and moves on to the
// adapter or to an empty id.
std::function<std::string()> fails() {
    return []() -> std::string { throw std::runtime_error("no management service"); };
}

// The disk serial wins once all its spaces are removed. A blank, empty or throwing serial falls
// back to the trimmed adapter address. The listed shared serials, even with spaces, all map to one
// fixed id, while a serial differing in one character keeps its own value.
TEST(ComputerId, DerivedFromDiskSerialOrAdapter) {
    const struct {
        const char* what;
        std::function<std::string()> disk;
        std::function<std::string()> adapter;
        std::string id;
    } cases[] = {
        {"serial with inner spaces", gives("  WD-WX 41 A8 C3  "), gives("00-11-22-33-44-55"), "WD-WX41A8C3"},
        {"blank serial", gives("   "), gives("00-11-22-33-44-55"), "00-11-22-33-44-55"},
        {"empty serial", gives(""), gives(" 0A-1B-2C-3D-4E-5F "), "0A-1B-2C-3D-4E-5F"},
        {"serial fails", fails(), gives("0A-1B-2C-3D-4E-5F"), "0A-1B-2C-3D-4E-5F"},
        {"both fail", fails(), fails(), ""},
        {"no adapter", gives(""), gives(""), ""},
        {"first shared serial", gives("WD4CX8K2NT7N5QA"), gives("0A-1B-2C-3D-4E-5F"), "100420073306"},
        {"second shared serial", gives("S4EVNF0M613251K"), gives(""), "100420073306"},
        {"shared serial with spaces", gives(" S4EV NF0M 6132 51K "), gives(""), "100420073306"},
        {"other serial stays", gives("S4EVNF0M613251X"), gives(""), "S4EVNF0M613251X"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::deriveComputerId(c.disk, c.adapter), c.id) << c.what;
}

// An address is passed over only while it is all zeros. A non-zero first entry wins even when
// later ones exist, a list of zeros gives the zero address itself, and an empty list gives an
// empty string.
TEST(AdapterAddress, NextAdapterOnlyWhileAllZeros) {
    using V = std::vector<std::string>;
    const std::string zero = "00-00-00-00-00-00";
    EXPECT_EQ(platform::pickAdapterAddress(V{zero, "02-FC-00-00-00-01", "AA-BB-CC-DD-EE-FF"}), "02-FC-00-00-00-01");
    EXPECT_EQ(platform::pickAdapterAddress(V{"AA-BB-CC-DD-EE-FF", "02-FC-00-00-00-01"}), "AA-BB-CC-DD-EE-FF");
    EXPECT_EQ(platform::pickAdapterAddress(V{zero, zero}), zero);
    EXPECT_EQ(platform::pickAdapterAddress(V{}), "");
}

// A small fake of the system folders the readers look at.
class FakeSystem : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name joins the run's random seed and the test name, so no two tests of a run
        // share a tree; remove_all first clears anything left by an earlier run under the same
        // name.
        root = fs::temp_directory_path() /
               ("korvel-identity-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }

    // Parent folders are created as needed, and binary mode lets bytes such as the NUL in the page
    // test reach the file unchanged.
    void write(const fs::path& rel, const std::string& text) {
        fs::create_directories((root / rel).parent_path());
        std::ofstream(root / rel, std::ios::binary) << text;
    }
    // A disk entry holds its major:minor number in dev and a removable flag; only a disk given a
    // device subfolder counts as physical.
    void disk(const std::string& name, const std::string& dev, bool physical = true, bool removable = false) {
        write("block/" + name + "/dev", dev + "\n");
        write("block/" + name + "/removable", removable ? "1\n" : "0\n");
        if (physical) fs::create_directories(root / "block" / name / "device");
    }
    // Type 772 gets flags 0x9 and every other type gets 0x1003; the device subfolder marks the
    // adapter as physical.
    void adapter(const std::string& name, int index, const std::string& address, int type = 1, bool physical = true) {
        write("net/" + name + "/address", address + "\n");
        write("net/" + name + "/ifindex", std::to_string(index) + "\n");
        write("net/" + name + "/type", std::to_string(type) + "\n");
        write("net/" + name + "/flags", type == 772 ? "0x9\n" : "0x1003\n");
        if (physical) fs::create_directories(root / "net" / name / "device");
    }
    // The readers take their folder roots as strings, so the fixture points them at its own block,
    // udev and net folders.
    std::string serial() { return platform::diskSerialFrom((root / "block").string(), (root / "udev").string()); }
    std::vector<std::string> adapters() { return platform::adapterAddressesFrom((root / "net").string()); }

    fs::path root;
};

// sda is expected although sdb was created first and also has a serial, and neither loop0, which
// has no device folder, nor sr0 is used; the serial comes back trimmed and upper-cased.
TEST_F(FakeSystem, DiskSerialOfTheFirstPhysicalDiskUpperCase) {
    disk("loop0", "7:0", false);
    disk("sr0", "11:0");
    disk("sdb", "8:16");
    disk("sda", "8:0");
    write("block/sda/device/serial", "  wd-wcc4e1234567 \n");
    write("block/sdb/device/serial", "OTHER\n");
    EXPECT_EQ(serial(), "WD-WCC4E1234567");
}

// The udev record named after the disk's dev number gives ID_SERIAL_SHORT, upper-cased, ahead of
// the sysfs serial; once the record is removed the sysfs serial is read.
TEST_F(FakeSystem, DiskSerialPrefersUdevThenFallsBack) {
    disk("nvme0n1", "259:0");
    write("block/nvme0n1/device/serial", "FROMSYSFS\n");
    write("udev/b259:0", "S:disk/by-id/nvme-x\nE:ID_SERIAL=Samsung_SSD_S4EV\nE:ID_SERIAL_SHORT=s4evnf0m\n");
    EXPECT_EQ(serial(), "S4EVNF0M");
    fs::remove(root / "udev/b259:0");
    EXPECT_EQ(serial(), "FROMSYSFS");
}

// A serial file directly in the disk folder is read first. Without it, the vpd_pg80 page gives
// only the trimmed, upper-cased text after its four leading bytes.
TEST_F(FakeSystem, DiskSerialFromVirtioAndVpdPage) {
    disk("vda", "254:0");
    write("block/vda/serial", "virt-01\n");
    EXPECT_EQ(serial(), "VIRT-01");
    fs::remove(root / "block/vda/serial");
    write("block/vda/device/vpd_pg80", std::string("\x00\x80\x00\x06", 4) + " ab12 ");
    EXPECT_EQ(serial(), "AB12");
}

// A disk without a device folder and a removable disk are both left out, even when the removable
// one has a serial.
TEST_F(FakeSystem, NoDiskOrNoSerialGivesEmpty) {
    EXPECT_EQ(serial(), "");
    disk("zram0", "252:0", false);
    disk("sdc", "8:32", true, true);  // removable
    write("block/sdc/device/serial", "USBSTICK\n");
    EXPECT_EQ(serial(), "");
    disk("sda", "8:0");
    EXPECT_EQ(serial(), "");  // the first disk has no serial: no other disk is asked
}

// Adapters come back in name order (eth0, eth1, ifb0), colons turned into dashes and letters
// upper-cased. The loopback entry and the sixteen-byte address are left out, while ifb0 is kept
// although it has no device folder.
TEST_F(FakeSystem, AdaptersSkipLoopbackAndOddAddresses) {
    adapter("lo", 1, "00:00:00:00:00:00", 772, false);
    adapter("ifb0", 2, "6a:b2:4a:bf:84:b5", 1, false);
    adapter("eth1", 5, "02:fc:00:00:00:02");
    adapter("eth0", 4, "00:00:00:00:00:00");
    adapter("ip6tnl0", 6, "00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00", 769, false);
    const std::vector<std::string> expected = {"00-00-00-00-00-00", "02-FC-00-00-00-02", "6A-B2-4A-BF-84-B5"};
    EXPECT_EQ(adapters(), expected);
    // The all-zero first adapter gives way to the second.
    EXPECT_EQ(platform::pickAdapterAddress(adapters()), "02-FC-00-00-00-02");
}

// The identity readers never fail: folders that are missing, are files, or hold broken or looping
// links give what can be read and no exception.
TEST_F(FakeSystem, FoldersThatCannotBeWalkedGiveWhatCanBeRead) {
    // Each call sits inside EXPECT_NO_THROW, so an exception fails the test instead of aborting
    // it.
    EXPECT_NO_THROW(EXPECT_EQ(serial(), ""));  // no block folder at all
    EXPECT_NO_THROW(EXPECT_TRUE(adapters().empty()));
    write("block", "not a folder");
    write("net", "not a folder");
    EXPECT_NO_THROW(EXPECT_EQ(serial(), ""));
    EXPECT_NO_THROW(EXPECT_TRUE(adapters().empty()));

    fs::remove(root / "block");
    fs::remove(root / "net");
    disk("sda", "8:0");
    write("block/sda/device/serial", "GOOD1\n");
    // The dangling link sorts before sda and the other link points at itself, so the reader has to
    // skip both and still find sda's serial.
    fs::create_symlink(root / "nowhere", root / "block" / "sd0");  // broken, sorts first
    fs::create_symlink(root / "block" / "loop", root / "block" / "loop");  // a link to itself
    adapter("eth0", 2, "02:fc:00:00:00:07");
    fs::create_symlink(root / "nowhere", root / "net" / "eth9");
    EXPECT_NO_THROW(EXPECT_EQ(serial(), "GOOD1"));
    std::vector<std::string> found;
    EXPECT_NO_THROW(found = adapters());
    EXPECT_EQ(found, std::vector<std::string>{"02-FC-00-00-00-07"});
}

// Runs against the real machine. It only checks that both names are non-empty, that the IP has
// three dots, that the serial has no lower-case letters and that the id has no spaces.
TEST(Identity, ReadsThisMachine) {
    EXPECT_FALSE(platform::BilgisayarAdiAl().empty());
    EXPECT_FALSE(platform::KullaniciAdiAl().empty());
    const std::string ip = platform::IcIpAl();
    int dots = 0;
    for (char c : ip) dots += c == '.';
    EXPECT_EQ(dots, 3) << ip;
    const std::string mac = platform::MacAdresiAl();
    // An empty MAC is accepted; a non-empty one must be 17 characters long.
    if (!mac.empty()) {
        EXPECT_EQ(mac.size(), 17u) << mac;
    }
    const std::string serial = platform::DiskSeriNoAl();
    for (char c : serial) EXPECT_FALSE(c >= 'a' && c <= 'z') << serial;
    EXPECT_EQ(platform::BilgisayarIdBul().find(' '), std::string::npos);
}

}  // namespace
