#include "engine/io/hashing.h"

#include <gtest/gtest.h>

#include "engine/io/atomic_file.h"
#include "io_fixture.h"

namespace engine::io {
namespace {

using HashingTest = IoTest;

TEST_F(HashingTest, KnownVectors) {
    EXPECT_EQ(md5_hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(md5_hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // Bytes, not C strings: an embedded zero counts.
    EXPECT_NE(md5_hex(std::string("a\0b", 3)), md5_hex("a"));
}

TEST_F(HashingTest, FileDigestMatchesBytesAndMissingFileGivesNothing) {
    // Larger than the read buffer, so the streamed digest crosses chunk boundaries.
    std::string bytes(200000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 3);
    ASSERT_TRUE(write_file_atomic(dir / "tuile.twm", bytes, "Test"));
    EXPECT_EQ(md5_file_hex(dir / "tuile.twm"), md5_hex(bytes));
    ASSERT_TRUE(write_file_atomic(dir / "vide.bin", "", "Test"));
    EXPECT_EQ(md5_file_hex(dir / "vide.bin"), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(md5_file_hex(dir / "absent.bin"), std::nullopt);
    EXPECT_EQ(md5_file_hex(dir), std::nullopt);  // a folder is not a file
    EXPECT_TRUE(warnings.empty());
}

}  // namespace
}  // namespace engine::io
