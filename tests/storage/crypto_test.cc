#include "storage/crypto.h"

#include <gtest/gtest.h>

#include "base/ascii_text.h"
#include "platform/fs.h"
#include "storage/engine_meta.h"
#include "test_util/temp_dir.h"

namespace quorvyn::storage {
namespace {

const std::string kDecryptFailed = "value decryption failed (wrong encryption key or tampered data)";

DataCipher cipher_of(char fill) { return *DataCipher::create(std::string(32, fill)); }

TEST(CryptoTest, SealRoundTripsAndEveryBitFlipIsRefused) {
  DataCipher c = cipher_of('k');
  auto sealed = storage_seal(c, "hello world");
  ASSERT_TRUE(sealed);
  ASSERT_EQ(sealed->size(), 11 + 28u);
  EXPECT_EQ(*storage_open_sealed(c, *sealed), "hello world");
  EXPECT_NE(*storage_seal(c, "hello world"), *sealed);  // fresh nonce each time
  for (std::size_t byte = 0; byte < sealed->size(); ++byte) {
    std::string flipped = *sealed;
    flipped[byte] ^= 0x20;
    auto r = storage_open_sealed(c, flipped);
    ASSERT_FALSE(r) << byte;
    EXPECT_EQ(r.error().message(), kDecryptFailed);
  }
  auto wrong = storage_open_sealed(cipher_of('x'), *sealed);
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().message(), kDecryptFailed);
}

TEST(CryptoTest, EmptyAndShortInputs) {
  DataCipher c = cipher_of('k');
  auto empty = storage_seal(c, "");
  ASSERT_EQ(empty->size(), 28u);
  EXPECT_EQ(*storage_open_sealed(c, *empty), "");
  EXPECT_EQ(storage_open_sealed(c, empty->substr(0, 11)).error().message(),
            "encrypted value is shorter than the nonce (corrupt)");
  for (std::size_t len : {12u, 20u, 27u}) {
    EXPECT_EQ(storage_open_sealed(c, empty->substr(0, len)).error().message(), kDecryptFailed);
  }
  EXPECT_FALSE(DataCipher::create("short"));
}

TEST(CryptoTest, KeyCheckAndWrapping) {
  auto data_key = *storage_generate_data_key();
  ASSERT_EQ(data_key.size(), 32u);
  DataCipher c = *DataCipher::create(data_key);
  auto k1 = *storage_seal_key_check(c), k2 = *storage_seal_key_check(c);
  EXPECT_EQ(k1.size(), 122u);
  EXPECT_NE(k1, k2);
  EXPECT_TRUE(storage_verify_key_check(c, k1));
  EXPECT_TRUE(storage_verify_key_check(c, k2));
  EXPECT_EQ(storage_verify_key_check(c, "zz").error().message(), "engine.json key_check is not valid hex");
  EXPECT_EQ(storage_verify_key_check(cipher_of('q'), k1).error().message(), kDecryptFailed);
  auto other_constant = base::hex_lower(*storage_seal(c, std::string(33, 'a')));
  EXPECT_EQ(storage_verify_key_check(c, other_constant).error().message(),
            "encryption key does not match this data dir");

  std::string kek(32, 'K');
  auto wrapped = *storage_wrap_data_key(kek, data_key);
  EXPECT_EQ(wrapped.size(), 120u);
  EXPECT_EQ(*storage_unwrap_data_key(kek, wrapped), data_key);
  std::string upper = wrapped;
  for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_EQ(*storage_unwrap_data_key(kek, upper), data_key);
  EXPECT_EQ(storage_unwrap_data_key(std::string(32, 'W'), wrapped).error().message(),
            "encryption key does not match this data dir");
  EXPECT_EQ(storage_unwrap_data_key(kek, wrapped.substr(1)).error().message(),
            "engine.json wrapped_dek is not valid hex");
  auto short_key = *storage_wrap_data_key(kek, "sixteen-byte-key");
  EXPECT_EQ(storage_unwrap_data_key(kek, short_key).error().message(),
            "engine.json wrapped_dek did not unwrap to a 32-byte data key (corrupt)");
}

class RotateKeyTest : public ::testing::Test {
 protected:
  // An encrypted directory as the engine creates it; `wrapped` false gives an
  // older directory whose key-file key is the data key itself.
  void make_dir(bool wrapped) {
    std::string data_key = wrapped ? *storage_generate_data_key() : old_key_;
    DataCipher c = *DataCipher::create(data_key);
    EngineMeta meta;
    meta.engine = kEngineAppendLogV1;
    meta.format_version = 3;
    meta.created_with = "test";
    meta.encrypted = true;
    meta.key_check = *storage_seal_key_check(c);
    if (wrapped) meta.wrapped_dek = *storage_wrap_data_key(old_key_, data_key);
    ASSERT_TRUE(storage_write_engine_meta(dir_.path(), meta));
    ASSERT_TRUE(platform::create_directories(dir_.path() / "segments"));
    sealed_ = *storage_seal(c, "payload");
    ASSERT_TRUE(platform::write_file_atomic(dir_.path() / "segments" / "0000000000000001.qlog", sealed_));
    data_key_ = data_key;
  }

  test_util::TempDir dir_;
  std::string old_key_ = std::string(32, 'o');
  std::string data_key_, sealed_;
};

TEST_F(RotateKeyTest, RotatesTwiceAndLeavesSegmentsAlone) {
  make_dir(false);
  std::string k2(32, '2'), k3(32, '3');
  auto first = storage_rotate_key(dir_.path(), old_key_, k2);
  ASSERT_TRUE(first) << first.error().message();
  EXPECT_EQ(first->key_version, 2u);
  EXPECT_TRUE(first->migrated);
  auto second = storage_rotate_key(dir_.path(), k2, k3);
  ASSERT_TRUE(second) << second.error().message();
  EXPECT_EQ(second->key_version, 3u);
  EXPECT_FALSE(second->migrated);

  auto meta = **storage_read_engine_meta(dir_.path());
  EXPECT_EQ(*storage_unwrap_data_key(k3, *meta.wrapped_dek), data_key_);
  EXPECT_TRUE(storage_verify_key_check(*DataCipher::create(data_key_), *meta.key_check));
  EXPECT_EQ(*platform::read_file(dir_.path() / "segments" / "0000000000000001.qlog"), sealed_);
  // The old key no longer opens it.
  auto stale = storage_rotate_key(dir_.path(), k2, old_key_);
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error().message(), "encryption key does not match this data dir");
}

TEST_F(RotateKeyTest, RefusalsLeaveEngineJsonAsItWas) {
  EXPECT_EQ(storage_rotate_key(dir_.path() / "nope", old_key_, old_key_).error().message(),
            fmt::format("no data dir at `{}`", (dir_.path() / "nope").string()));
  EXPECT_EQ(storage_rotate_key(dir_.path(), old_key_, old_key_).error().message(),
            "this data dir has no engine.json \xE2\x80\x94 it is not an encrypted dir, so there is no key to rotate");
  make_dir(false);
  auto before = *platform::read_file(dir_.path() / "engine.json");
  auto wrong = storage_rotate_key(dir_.path(), std::string(32, 'w'), old_key_);
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().message(), kDecryptFailed);  // no wrapped key: the key check refuses
  EXPECT_EQ(*platform::read_file(dir_.path() / "engine.json"), before);

  EngineMeta plain;
  plain.engine = kEngineAppendLogV1;
  plain.format_version = 3;
  ASSERT_TRUE(storage_write_engine_meta(dir_.path(), plain));
  EXPECT_EQ(storage_rotate_key(dir_.path(), old_key_, old_key_).error().message(),
            "this data dir is not encrypted; there is no key to rotate (encryption is new-data-dir only)");
}

}  // namespace
}  // namespace quorvyn::storage
