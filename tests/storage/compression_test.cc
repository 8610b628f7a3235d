#include "storage/compression.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/fs.h"
#include "storage/memory_storage.h"
#include "test_util/temp_dir.h"

namespace quorvyn::storage {
namespace {

using namespace std::string_literals;

std::string random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng() & 0xFF);
  return s;
}

StorageValue value_of(std::string payload) { return StorageValue{std::move(payload), 3, 99}; }
StorageValue live(std::string payload) { return StorageValue{std::move(payload), 3, std::nullopt}; }

TEST(CompressionTest, ThreeHundredEqualBytesGiveTheDocumentedBytes) {
  std::string data(300, 'x');
  std::string want = "\0QVZ\x01\xAC\x02\x00x\xFF\x01\xFF\x83\x01\xA1\x83\x01"s;
  EXPECT_EQ(compress_value(data), want);
  EXPECT_EQ(*decompress_value(want), data);
}

TEST(CompressionTest, RoundTripsVariedData) {
  std::string text;
  for (int i = 0; i < 500; ++i) text += fmt::format("{{\"id\":{},\"name\":\"user{}\"}},", i, i % 17);
  for (const std::string& data : {std::string(), std::string("abc"), text, random_bytes(5000, 1),
                                  std::string(70000, 'a') + random_bytes(100, 2) + std::string(70000, 'a')}) {
    auto back = decompress_value(compress_value(data));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, data);
  }
  EXPECT_LT(compress_value(text).size(), text.size() / 3);
}

TEST(CompressionTest, DamagedPayloadsAreRefusedWithoutLargeAllocations) {
  std::string good = compress_value(std::string(300, 'x'));
  std::string longer = good, shorter = good;
  longer[5] = static_cast<char>(0xAD);   // declares 301
  shorter[5] = static_cast<char>(0xAB);  // declares 299
  std::string zero_distance = "\0QVZ\x01\x08\x00x\x80\x00"s;
  std::string far_distance = "\0QVZ\x01\x08\x00x\x80\x05"s;
  std::string literal_past_end = "\0QVZ\x01\x05\x04xy"s;
  std::string huge_length = "\0QVZ\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F\x00x"s;  // 63-bit length
  std::string endless_varint = "\0QVZ\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01"s;
  for (const std::string& bad : {"\0QVZ"s, "\0QVZ\x02\x00"s, longer, shorter, zero_distance, far_distance,
                                 literal_past_end, huge_length, endless_varint, good.substr(0, good.size() - 1)}) {
    auto r = decompress_value(bad);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "a compressed value is damaged");
  }
}

TEST(CompressionTest, WritePreparationFollowsThresholdsAndTags) {
  std::string repetitive(1000, 'r');
  EXPECT_EQ(storage_compress_for_write(256, true, value_of(std::string(255, 'r'))).payload, std::string(255, 'r'));
  StorageValue packed = storage_compress_for_write(256, true, value_of(repetitive));
  EXPECT_TRUE(packed.payload.starts_with(kCompressedTag));
  EXPECT_EQ(packed.version, 3u);
  EXPECT_EQ(packed.expires_at_ms, 99u);
  EXPECT_EQ(storage_compress_for_write(256, false, value_of(repetitive)).payload, repetitive);

  std::string random = random_bytes(1000, 7);
  EXPECT_EQ(storage_compress_for_write(256, true, value_of(random)).payload, random);
  std::string tagged_random = "\0QVZ"s + random;
  StorageValue escaped = storage_compress_for_write(256, true, value_of(tagged_random));
  EXPECT_EQ(escaped.payload, "\0QVU"s + tagged_random);
  EXPECT_EQ(storage_restore_after_read(escaped)->payload, tagged_random);
  StorageValue double_escape = storage_compress_for_write(256, false, value_of("\0QVUabc"s));
  EXPECT_EQ(double_escape.payload, "\0QVU\0QVUabc"s);
  EXPECT_EQ(storage_restore_after_read(double_escape)->payload, "\0QVUabc"s);

  EXPECT_EQ(storage_restore_after_read(value_of("\0QVU"s))->payload, "");
  EXPECT_FALSE(storage_restore_after_read(value_of("\0QVZ"s)));
  EXPECT_EQ(storage_restore_after_read(value_of("\0QV"s))->payload, "\0QV"s);
}

TEST(CompressionTest, LayerCompressesAndRestoresThroughEverySlot) {
  auto inner = MemoryStorage::create();
  CompressingStorage layer(inner, CompressionMode{true, 16});
  StorageKey a{"db", DataModel::Document, "c", "a"}, b{"db", DataModel::Document, "c", "b"};
  std::string big(400, 'z');
  ASSERT_TRUE(layer.put(a, live(big)));
  ASSERT_TRUE(
      layer.commit_batch({BatchOp::put(b, live("\0QVZ"s)), BatchOp::remove({"db", DataModel::Document, "c", "x"})}));
  EXPECT_TRUE((*inner->get(a))->payload.starts_with(kCompressedTag));
  EXPECT_EQ((*inner->get(b))->payload, "\0QVU\0QVZ"s);
  EXPECT_EQ((*layer.get(a))->payload, big);
  EXPECT_EQ((*layer.get_entry(b))->payload, "\0QVZ"s);
  auto scanned = layer.scan_prefix(storage_encode_namespace_prefix(DataModel::Document, "db", "c"));
  ASSERT_TRUE(scanned);
  ASSERT_EQ(scanned->size(), 2u);
  EXPECT_EQ((*scanned)[0].second.payload, big);
  auto page = layer.scan_namespace(DataModel::Document, "db", "c", {});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->items[1].second.payload, "\0QVZ"s);

  // Reading only: nothing new is compressed, old compressed values still read.
  CompressingStorage reader(inner, CompressionMode{false, 16});
  StorageKey c{"db", DataModel::Document, "c", "c"};
  ASSERT_TRUE(reader.put(c, live(big)));
  EXPECT_EQ((*inner->get(c))->payload, big);
  EXPECT_EQ((*reader.get(a))->payload, big);

  ASSERT_TRUE(inner->put(c, live("\0QVZ\x01\x09"s)));
  auto damaged = reader.scan_prefix("");
  ASSERT_FALSE(damaged);
  EXPECT_EQ(damaged.error().message(), "a compressed value is damaged");
}

TEST(CompressionTest, ModeFileReadWrite) {
  test_util::TempDir dir;
  EXPECT_FALSE(storage_read_compression_mode(dir.path())->has_value());
  ASSERT_TRUE(storage_write_compression_mode(dir.path(), 512, true));
  EXPECT_EQ(*platform::read_file(dir.path() / "compression.json"), "{\n  \"enabled\": true,\n  \"min_bytes\": 512\n}");
  EXPECT_EQ(**storage_read_compression_mode(dir.path()), (CompressionMode{true, 512}));

  struct Case {
    std::string text;
    std::optional<CompressionMode> want;
    std::string error;
  } cases[] = {
      {R"({"enabled": true})", CompressionMode{true, 256}, ""},
      {R"({"min_bytes": 9, "other": 1, "enabled": false})", CompressionMode{false, 9}, ""},
      {"[true]", CompressionMode{true, 256}, ""},
      {"[false, 10]", CompressionMode{false, 10}, ""},
      {R"({"min_bytes": 9})", std::nullopt, "compression.json: missing field `enabled`"},
      {R"({"enabled": true, "enabled": false})", std::nullopt, "compression.json: duplicate field `enabled`"},
      {R"({"enabled": "yes"})", std::nullopt, "compression.json: invalid type: string \"yes\", expected a boolean"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(platform::write_file_atomic(dir.path() / "compression.json", c.text));
    auto r = storage_read_compression_mode(dir.path());
    if (c.want) {
      ASSERT_TRUE(r) << c.text << ": " << r.error().message();
      EXPECT_EQ(**r, *c.want);
    } else {
      ASSERT_FALSE(r) << c.text;
      EXPECT_EQ(r.error().message(), c.error);
    }
  }
}

TEST(CompressionTest, EnablingRefusesStoresWithTaggedPlainValues) {
  test_util::TempDir dir;
  MemoryStorage inner;
  StorageKey k{"db", DataModel::CacheEntry, "ns", "k"};
  ASSERT_TRUE(inner.put(k, live("\0QVUlegacy"s)));
  auto refused = storage_enable_compression(dir.path(), inner, 256, true);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().message().starts_with("cannot turn on value compression: 1 stored value(s)"));
  EXPECT_FALSE(platform::file_exists(dir.path() / "compression.json"));

  ASSERT_TRUE(inner.put(k, live("plain")));
  ASSERT_TRUE(storage_enable_compression(dir.path(), inner, 256, true));
  EXPECT_EQ(**storage_read_compression_mode(dir.path()), (CompressionMode{true, 256}));
  // Once the layer exists, tagged payloads are escaped by it, so switching needs no check.
  ASSERT_TRUE(inner.put(k, live("\0QVU\0QVUescaped"s)));
  EXPECT_TRUE(storage_enable_compression(dir.path(), inner, 128, false));
}

}  // namespace
}  // namespace quorvyn::storage
