/*
 * Turns Linux mount data into drives and checks the answers: mountinfo text is parsed into
 * entries, an entry is judged as a drive kind, and a volume label comes from superblock bytes or
 * from a link named after it. The first tests hand made-up text and byte images to free functions.
 * The fixture tests then point a LinuxDriveSource at a table and a link folder in a temporary
 * folder. The HostMountTable tests use the machine's own table and compare with statvfs, or mount
 * something themselves in a private mount namespace and skip where that is refused.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "job/DefaultListPath.h"
#include "job/PathCheck.h"
#include "platform/MountTable.h"
#include "platform/posix/LinuxDriveSource.h"
#include "support/MountNamespace.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace folvex {
namespace {

using test::TempDir;

TEST(MountTable, ParsesLinesInOrderAndDecodesNames) {
    // Ten lines go in and four come out. The optional fields before the lone "-" number one, two
    // and none in the first three lines, so the file system type cannot be found by counting
    // columns. The refused lines have a relative mount point, a device number that is not numeric,
    // no separator, or nothing after it. The last line counts although no newline ends it.
    const std::string text =
        "36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw,errors=continue\n"
        "37 36 11:0 / /media/My\\040Disc ro,relatime shared:5 master:2 - iso9660 /dev/sr0 ro\n"
        "38 36 0:41 / /run/x rw - tmpfs tmpfs rw,size=4k\n"
        "not a mount line\n"
        "39 36 8:1 / relative rw - ext4 /dev/sda1 rw\n"
        "40 36 x:1 / /bad-device rw - ext4 /dev/sda1 rw\n"
        "41 36 8:2 / /no-separator rw ext4 /dev/sda2 rw\n"
        "42 36 8:3 / /no-type rw -\n"
        "\n"
        "43 36 8:4 / /back\\134slash\\011tab rw - ext4 /dev/sda4 rw";
    const auto mounts = ParseMountInfo(text);
    ASSERT_EQ(mounts.size(), 4u);

    // The fourth field, /mnt1, is the folder inside the file system; the mount point is the fifth.
    EXPECT_EQ(mounts[0].mountPoint, "/mnt2");
    EXPECT_EQ(mounts[0].major, 98u);
    EXPECT_EQ(mounts[0].minor, 0u);
    EXPECT_EQ(mounts[0].mountOptions, "rw,noatime");
    EXPECT_EQ(mounts[0].fsType, "ext3");
    EXPECT_EQ(mounts[0].source, "/dev/root");
    EXPECT_EQ(mounts[0].superOptions, "rw,errors=continue");

    EXPECT_EQ(mounts[1].mountPoint, "/media/My Disc");
    EXPECT_EQ(mounts[1].mountOptions, "ro,relatime");
    EXPECT_EQ(mounts[1].fsType, "iso9660");

    EXPECT_EQ(mounts[2].mountPoint, "/run/x");
    EXPECT_EQ(mounts[2].source, "tmpfs");

    // The escapes are three octal digits: \134 is 92, a backslash, and \011 is 9, a tab. The
    // decoded backslash must not start another escape with the text after it.
    EXPECT_EQ(mounts[3].mountPoint, "/back\\slash\ttab");
}

TEST(MountTable, GarbageGivesNoMountsAndNoFault) {
    using namespace std::string_literals;
    // The s suffix keeps the text behind the leading zero byte; as a plain C string the literal
    // would end there and the first two lines would test nothing.
    const std::string garbage = "\0\xFF\xFE - - -\n1 2 3:4 \xC3 /x\n"s + std::string(10000, '-') +
                                "\n" + std::string(5000, ' ');
    EXPECT_TRUE(ParseMountInfo(garbage).empty());
}

// One row of the kind table: the three mount fields that MountKind is tested on, the removable
// flag passed beside them, and the kind expected.
struct KindCase {
    const char* name;
    const char* mountOptions;
    const char* fsType;
    const char* superOptions;
    bool removable;
    unsigned kind;
};

// GoogleTest finds this by the argument's type and prints the row's name in a failure, where it
// would otherwise dump the struct's bytes.
void PrintTo(const KindCase& c, std::ostream* out) { *out << c.name; }

class MountKindTest : public testing::TestWithParam<KindCase> {};

TEST_P(MountKindTest, MapsMountToDriveKind) {
    const KindCase& c = GetParam();
    MountEntry mount;
    mount.mountOptions = c.mountOptions;
    mount.fsType = c.fsType;
    mount.superOptions = c.superOptions;
    EXPECT_EQ(MountKind(mount, c.removable), c.kind);
}

// Read-only wins over removable: a vfat stick with "rw" and the flag set is driveRemovable, the
// same stick with "ro" is driveCdRom. That kind therefore also covers an ext4 disk mounted
// read-only, whether the mount's options or the file system's say so. The row names become test
// names, so they must be unique and hold no blanks or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Kinds, MountKindTest,
    testing::Values(
        KindCase{"DiskReadWrite", "rw,relatime", "ext4", "rw", false, driveFixed},
        KindCase{"ReadOnlyMount", "ro,relatime", "ext4", "rw", false, driveCdRom},
        KindCase{"ReadOnlyFileSystem", "rw", "ext4", "ro,errors=remount-ro", false, driveCdRom},
        KindCase{"Iso9660", "rw", "iso9660", "rw", false, driveCdRom},
        KindCase{"Udf", "rw", "udf", "rw", false, driveCdRom},
        KindCase{"Squashfs", "rw", "squashfs", "rw", false, driveCdRom},
        KindCase{"Erofs", "rw", "erofs", "rw", false, driveCdRom},
        KindCase{"Cramfs", "rw", "cramfs", "rw", false, driveCdRom},
        KindCase{"Nfs", "rw", "nfs4", "rw", false, driveRemote},
        KindCase{"Sshfs", "rw", "fuse.sshfs", "rw", false, driveRemote},
        KindCase{"Tmpfs", "rw", "tmpfs", "rw", false, driveFixed},
        KindCase{"UsbStick", "rw", "vfat", "rw", true, driveRemovable},
        KindCase{"UsbStickReadOnly", "ro", "vfat", "ro", true, driveCdRom},
        // "ro" must be a whole option, not part of one.
        KindCase{"OptionContainingRo", "rw,errors=ro", "ext4", "rw,noro", false, driveFixed}),
    [](const testing::TestParamInfo<KindCase>& row) { return row.param.name; });

TEST(MountKind, RamFileSystemsCountAsWritable) {
    MountEntry tmpfs;
    tmpfs.mountOptions = "rw";
    tmpfs.fsType = "tmpfs";
    EXPECT_TRUE(IsWritableKind(MountKind(tmpfs, false)));
}

// Writes bytes over the image at an offset, first growing it with zeros if it is too short. A
// literal passed here ends at its first zero byte, so zeros must come from the image's own
// filling.
void Put(std::string& image, std::size_t offset, std::string_view bytes) {
    if (image.size() < offset + bytes.size()) image.resize(offset + bytes.size(), '\0');
    image.replace(offset, bytes.size(), bytes);
}

TEST(SuperblockLabel, ReadsEachKnownLayout) {
    // The ext superblock starts at byte 1024. Its magic number 0xEF53 is stored low byte first,
    // hence 53 EF.
    std::string ext(2048, '\0');
    Put(ext, 1024 + 0x38, "\x53\xEF");
    Put(ext, 1024 + 0x78, "HOLIDAY");
    EXPECT_EQ(LabelFromSuperblock("ext4", ext), "HOLIDAY");
    EXPECT_EQ(LabelFromSuperblock("ext2", ext), "HOLIDAY");
    // A label of the full 16 bytes has no zero byte after it.
    Put(ext, 1024 + 0x78, "ABCDEFGHIJKLMNOP");
    // 0x88 is 0x78 + 16, the first byte behind the label field, so a reader that looks only for a
    // zero byte would add "junk" to the label.
    Put(ext, 1024 + 0x88, "junk");
    EXPECT_EQ(LabelFromSuperblock("ext3", ext), "ABCDEFGHIJKLMNOP");

    std::string iso(18 * 2048, '\0');
    // The volume descriptor is in sector 16, at byte 16 * 2048 = 32768. The literal is split after
    // \x01 because C, D, 0 and 1 are hex digits too and would be taken into the escape.
    Put(iso, 16 * 2048,
        "\x01"
        "CD001\x01");
    // The field is 32 bytes padded with blanks, here 7 + 25, and the padding must not reach the
    // label.
    Put(iso, 16 * 2048 + 40, "HOLIDAY" + std::string(25, ' '));
    EXPECT_EQ(LabelFromSuperblock("iso9660", iso), "HOLIDAY");

    std::string fat16(512, '\0');
    Put(fat16, 22, "\x20");  // sectors per FAT: not FAT32
    Put(fat16, 38, "\x29");
    // The label field is 11 bytes, "MY DISK" and four blanks. The type text follows directly, so
    // the label must be cut by length before its blanks are trimmed.
    Put(fat16, 43, "MY DISK    FAT16   ");
    Put(fat16, 510, "\x55\xAA");
    EXPECT_EQ(LabelFromSuperblock("vfat", fat16), "MY DISK");
    // "NO NAME" is the text FAT uses for a volume without a label, so it reads as empty.
    Put(fat16, 43, "NO NAME    ");
    EXPECT_EQ(LabelFromSuperblock("vfat", fat16), "");

    // Bytes 22 and 23 stay zero here, which marks FAT32, and its signature byte and label sit
    // further on, at 66 and 71.
    std::string fat32(512, '\0');
    Put(fat32, 66, "\x29");
    Put(fat32, 71, "USBSTICK   FAT32   ");
    Put(fat32, 510, "\x55\xAA");
    EXPECT_EQ(LabelFromSuperblock("vfat", fat32), "USBSTICK");

    std::string xfs(512, '\0');
    Put(xfs, 0, "XFSB");
    Put(xfs, 108, "data");
    EXPECT_EQ(LabelFromSuperblock("xfs", xfs), "data");

    // The btrfs superblock starts at 64 KiB, so the head handed in must reach beyond 0x10000 for a
    // label to be found.
    std::string btrfs(0x10000 + 0x400, '\0');
    Put(btrfs, 0x10040, "_BHRfS_M");
    Put(btrfs, 0x1012B, "pool");
    EXPECT_EQ(LabelFromSuperblock("btrfs", btrfs), "pool");
}

TEST(SuperblockLabel, WrongSignatureShortHeadOrOtherTypeGiveNoLabel) {
    std::string ext(2048, '\0');
    Put(ext, 1024 + 0x78, "HOLIDAY");
    EXPECT_EQ(LabelFromSuperblock("ext4", ext), "");  // no magic
    Put(ext, 1024 + 0x38, "\x53\xEF");
    // 1100 bytes still hold the magic at 1080 but end before the label at 1144, so a matching
    // signature alone must not lead to a read past the end.
    EXPECT_EQ(LabelFromSuperblock("ext4", ext.substr(0, 1100)), "");
    EXPECT_EQ(LabelFromSuperblock("tmpfs", ext), "");
    EXPECT_EQ(LabelFromSuperblock("iso9660", ext), "");
    EXPECT_EQ(LabelFromSuperblock("vfat", ext), "");
    EXPECT_EQ(LabelFromSuperblock("btrfs", ""), "");
}

TEST(LabelLinkName, DecodesEscapes) {
    // Exactly two hex digits belong to an escape: the D and A of "DAY" are hex digits as well and
    // must stay text.
    EXPECT_EQ(DecodeLabelLinkName("HOLI\\x20DAY"), "HOLI DAY");
    EXPECT_EQ(DecodeLabelLinkName("a\\x2fb"), "a/b");
    EXPECT_EQ(DecodeLabelLinkName("plain"), "plain");
    // An escape that is cut short or has no hex digits is kept as written.
    EXPECT_EQ(DecodeLabelLinkName("cut\\x2"), "cut\\x2");
    EXPECT_EQ(DecodeLabelLinkName("bad\\xZZ"), "bad\\xZZ");
}

// A block device of this machine, for label links; empty when none is seen.
std::string AnyBlockDevice(dev_t& device) {
    for (const char* candidate :
         {"/dev/loop0", "/dev/vda", "/dev/sda", "/dev/nvme0n1", "/dev/ram0"}) {
        struct stat st {};
        if (::stat(candidate, &st) == 0 && S_ISBLK(st.st_mode)) {
            // st_rdev is the device the node stands for; st_dev would be the file system that
            // holds the node.
            device = st.st_rdev;
            return candidate;
        }
    }
    return {};
}

class LinuxDriveSourceFiles : public testing::Test {
  protected:
    // Tests write the table before they ask for a Source(). The by-label folder does not exist
    // unless a test makes it.
    void WriteTable(const std::string& text) { test::WriteFile(m_dir / "mountinfo", text); }
    LinuxDriveSource Source() { return LinuxDriveSource(m_dir / "mountinfo", m_dir / "by-label"); }

    TempDir m_dir;
};

TEST_F(LinuxDriveSourceFiles, RootsKindsAndLabelsFromTheTable) {
    WriteTable(
        "1 0 8:1 / / rw - ext4 /dev/nonexistent-a rw\n"
        "2 1 0:50 / /media/cdrom ro - iso9660 /dev/nonexistent-b ro\n"
        "3 1 0:51 / /srv/share rw - nfs4 server:/export rw\n"
        "4 1 0:52 / /media/cdrom rw - tmpfs tmpfs rw\n"
        "5 1 0:53 / /run/user ro - tmpfs tmpfs rw\n");
    auto source = Source();
    std::vector<std::string> roots;
    ASSERT_TRUE(source.Roots(roots));
    // Roots keeps the table's order and repeats a mount point that is listed twice; Kind goes by
    // the last entry for it.
    EXPECT_EQ(roots, (std::vector<std::string>{"/", "/media/cdrom", "/srv/share", "/media/cdrom",
                                               "/run/user"}));
    EXPECT_EQ(source.Kind("/"), driveFixed);
    // The later mount on the same point hides the disc.
    EXPECT_EQ(source.Kind("/media/cdrom"), driveFixed);
    EXPECT_EQ(source.Kind("/srv/share"), driveRemote);
    EXPECT_EQ(source.Kind("/run/user"), driveCdRom);
    EXPECT_EQ(source.Kind("/nowhere"), driveNoRootDir);

    // The stale text shows that Label clears its output in both outcomes. True with an empty label
    // means a known mount without one, false means no such mount.
    std::string label = "stale";
    EXPECT_TRUE(source.Label("/run/user", label));  // no device, no label
    EXPECT_EQ(label, "");
    EXPECT_TRUE(source.Label("/srv/share", label));
    EXPECT_EQ(label, "");
    label = "stale";
    EXPECT_FALSE(source.Label("/nowhere", label));
    EXPECT_EQ(label, "");
}

TEST_F(LinuxDriveSourceFiles, LabelFromTheLinkToTheDevice) {
    dev_t device = 0;
    const std::string node = AnyBlockDevice(device);
    if (node.empty()) GTEST_SKIP() << "this machine shows no block device to link a label to";
    test::MakeFolder(m_dir / "by-label");
    // A decoy: a link whose target is not the mounted device must be passed over.
    ASSERT_EQ(::symlink("/dev/null", (m_dir / "by-label/OTHER").c_str()), 0);
    ASSERT_EQ(::symlink(node.c_str(), (m_dir / "by-label/MY\\x20DISC").c_str()), 0);
    // The source path does not exist, so only the device number can tie the mount to its link.
    WriteTable("1 0 " + std::to_string(major(device)) + ":" + std::to_string(minor(device)) +
               " / /media/disc ro - iso9660 /dev/nonexistent rw\n");
    auto source = Source();
    std::string label;
    EXPECT_TRUE(source.Label("/media/disc", label));
    EXPECT_EQ(label, "MY DISC");
}

TEST_F(LinuxDriveSourceFiles, UnreadableTableGivesNoDrivesAndJudgesNone) {
    // A missing file and a folder in its place: both unreadable.
    for (const std::string& table : {m_dir / "missing", m_dir.path()}) {
        auto source = std::make_shared<LinuxDriveSource>(table, m_dir / "by-label");
        std::vector<std::string> roots{"stale"};
        EXPECT_FALSE(source->Roots(roots));
        EXPECT_TRUE(roots.empty());
        // driveUnknown says that nothing could be learned, unlike driveNoRootDir, which a table
        // that was read gives for a path not in it.
        EXPECT_EQ(source->Kind("/"), driveUnknown);
        std::string label;
        EXPECT_FALSE(source->Label("/", label));

        CPathChecker checker(source, PathRules::posix);
        // With no table to judge by, an absolute path passes and counts as writable; a relative
        // one is still refused.
        EXPECT_TRUE(checker.IsValidPath("/media/cdrom/x", true));
        EXPECT_TRUE(checker.m_bWritable);
        EXPECT_FALSE(checker.IsValidPath("x", true));
    }
}

// The machine's own mount table.

bool IsReadOnlyMount(const std::string& path) {
    struct statvfs vfs {};
    // A failed statvfs gives false, the same answer as for a writable mount.
    return ::statvfs(path.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY) != 0;
}

TEST(HostMountTable, RootAndTemporaryFolderAreJudgedAsMounted) {
    CPathChecker checker;
    ASSERT_EQ(checker.Rules(), PathRules::posix);
    EXPECT_TRUE(checker.IsValidPath("/", false));
    ASSERT_FALSE(checker.m_drives.empty()) << "the mount table could not be read";
    EXPECT_NE(std::find(checker.m_drives.begin(), checker.m_drives.end(), "/"),
              checker.m_drives.end());
    EXPECT_EQ(checker.m_bWritable, !IsReadOnlyMount("/"));

    TempDir dir;
    EXPECT_EQ(checker.IsValidPath(dir.path(), true), !IsReadOnlyMount(dir.path()));
    const std::string root = checker.DriveRootOf(dir.path());
    ASSERT_FALSE(root.empty());
    // Only a prefix is asked for, as the temporary folder may lie on "/" or on a mount of its own.
    EXPECT_TRUE(dir.path().starts_with(root));
}

TEST(HostMountTable, ReadOnlyBindMountIsNotWritable) {
    if (const auto& why = test::EnterPrivateMountNamespace(); !why.empty()) GTEST_SKIP() << why;
    TempDir dir;
    test::MakeFolder(dir / "source/sub");
    test::MakeFolder(dir / "ro");
    // Declared after dir, so it is destroyed before the folder that its mount point lies in.
    test::ScopedMount bind;
    const std::string target = dir / "ro";
    if (auto error = bind.Mount((dir / "source").c_str(), target, nullptr, MS_BIND);
        !error.empty()) {
        GTEST_SKIP() << "bind mounts are not allowed here: " << error;
    }
    // Linux ignores the read-only flag while a bind mount is being made, so it takes this second
    // step. MS_BIND limits the change to this mount and leaves the file system behind it writable.
    ASSERT_EQ(bind.RemountReadOnly(MS_BIND), "");

    CPathChecker checker;
    // With false as the second argument a path on a read-only drive is valid and only m_bWritable
    // tells; with true, as below, it is refused.
    EXPECT_TRUE(checker.IsValidPath(target + "/sub", false));
    EXPECT_FALSE(checker.m_bWritable);
    EXPECT_EQ(checker.DriveRootOf(target + "/sub"), target);
    EXPECT_FALSE(checker.IsValidPath(target + "/sub/list.txt", true));
    EXPECT_FALSE(checker.m_bWritable);
    EXPECT_EQ(checker.Drives().Kind(target), driveCdRom);

    // The folder it shows stays writable where it lives.
    EXPECT_EQ(checker.IsValidPath(dir / "source/sub/list.txt", true),
              !IsReadOnlyMount(dir / "source"));
}

TEST(HostMountTable, LabelOfALoopMountedImage) {
    if (const auto& why = test::EnterPrivateMountNamespace(); !why.empty()) GTEST_SKIP() << why;
    if (std::system("command -v mkfs.ext4 >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "mkfs.ext4 (e2fsprogs) is not installed";
    }
    TempDir dir;
    test::MakeFolder(dir / "content/Photos/2002");
    test::MakeFolder(dir / "disc");
    test::MakeFolder(dir / "Desktop");
    const std::string image = dir / "disc.img";
    // The -d option fills the image from the content folder, so nothing has to be mounted writable
    // first. The single quotes keep the blank in the label from splitting it in the shell.
    const std::string make = "mkfs.ext4 -q -F -L 'HOLI DAY' -d '" + (dir / "content") + "' '" +
                             image + "' 4M >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    const std::string mount =
        "mount -o loop,ro '" + image + "' '" + (dir / "disc") + "' >/dev/null 2>&1";
    if (std::system(mount.c_str()) != 0) GTEST_SKIP() << "loop devices cannot be mounted here";
    test::ScopedMount disc;
    // The mount was made by a shell command, so it is handed to the guard only once that has
    // succeeded.
    disc.Adopt(dir / "disc");

    LinuxDriveSource source;
    std::string label;
    EXPECT_TRUE(source.Label(dir / "disc", label));
    EXPECT_EQ(label, "HOLI DAY");
    EXPECT_EQ(source.Kind(dir / "disc"), driveCdRom);

    CPathChecker checker;
    std::string listPath;
    ASSERT_TRUE(MakeDefaultListPath(checker, dir / "disc/Photos/2002/", dir / "Desktop",
                                    "Dirs Only", listPath));
    // The label stands in brackets for the mount point, the folders below it are joined with
    // underscores, and the trailing slash of the input adds nothing.
    EXPECT_EQ(listPath, (dir / "Desktop") + "/[HOLI DAY]_Photos_2002_List[Dirs Only].txt");
}

// Which folders take a new file from an ordinary user: the answer the
// derived list path goes by (root would be let in everywhere).
int CreateAnswers(const std::string& top) {
    LinuxDriveSource drives;
    // Each folder has its own bit, so the single int that comes back through RunWithoutRoot shows
    // which answer was wrong.
    int bits = 0;
    if (drives.CanCreateFilesIn(top + "/open")) bits |= 1;
    if (drives.CanCreateFilesIn(top + "/closed")) bits |= 2;
    if (drives.CanCreateFilesIn(top + "/missing")) bits |= 4;
    if (drives.CanCreateFilesIn(top + "/closed/below")) bits |= 8;
    return bits;
}

TEST(LinuxDriveSource, CanCreateFilesInFollowsThePermissionsOfThisUser) {
    TempDir dir;
    ::chmod(dir.path().c_str(), 0777);
    test::MakeFolder(dir / "open");
    // The inner folder is made before "closed" loses its write permission; afterwards an ordinary
    // user could not create it.
    test::MakeFolder(dir / "closed/below");
    ::chmod((dir / "open").c_str(), 0777);
    ::chmod((dir / "closed").c_str(), 0555);
    // Mode 0555 would not hold root back, so the questions are asked without root's rights. The
    // write permission is given back afterwards so that the tree can be removed.
    const int answers = test::RunWithoutRoot(CreateAnswers, dir.path());
    ::chmod((dir / "closed").c_str(), 0755);
    // open: yes; closed: no; missing: the open tells; below a closed folder
    // that can still be entered: the folder's own rights, here its owner's.
    EXPECT_EQ(answers, 1 | 4);
}

}  // namespace
}  // namespace folvex
