/*
 * Checks the text form of the account store, from splitting and cleaning single fields and hex
 * coding up to parsing and writing whole vaults. Server lines open an entry and the account lines
 * after them attach to it, so line order carries meaning. The parser skips malformed lines and
 * carries on, while the writer cleans texts so that they cannot break the line format. The last
 * tests chain writer and parser, comparing bytes as well as the loaded entries.
 */
#include <gtest/gtest.h>

#include "storage/hex.h"
#include "storage/vault_format.h"

namespace kestrovan {
namespace {

using Fields = std::vector<std::string>;

// The number of fields is one more than the number of separators, so empty text still gives one
// empty field. Callers can therefore tell `A|x|1|0`, with four fields, from `A|x|1|0|`, with five
// and the last one empty.
TEST(VaultFormatTest, SplitFieldsKeepsEveryEmptyField) {
  struct Row { const char* text; Fields fields; };
  const Row rows[] = {
      {"", {""}},
      {"abc", {"abc"}},
      {"|", {"", ""}},
      {"a|", {"a", ""}},
      {"|a", {"", "a"}},
      {"a||b", {"a", "", "b"}},
      {"A|nick|1|0|", {"A", "nick", "1", "0", ""}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(SplitFields(row.text, '|'), row.fields);
  }
  EXPECT_EQ(SplitFields("x,y|z", ','), (Fields{"x", "y|z"}));
}

TEST(VaultFormatTest, SanitizeFieldReplacesOnlyLineBreaksAndBars) {
  // Each character is replaced one for one, and commas pass through, which matters later because
  // aliases are joined with commas.
  EXPECT_EQ(SanitizeField("a|b\rc\nd,e{FF0000}"), "a b c d,e{FF0000}");
  // The explicit lengths keep the NUL inside the strings; built from a plain literal, both would
  // end before it.
  EXPECT_EQ(SanitizeField(std::string("\0|", 2)), std::string("\0 ", 2));
}

TEST(VaultFormatTest, HexEncodesUpperCaseHighNibbleFirst) {
  const uint8_t bytes[] = {0x00, 0x0F, 0xA5, 0xFF, 0x10};
  EXPECT_EQ(HexEncode(bytes, sizeof bytes), "000FA5FF10");
  EXPECT_EQ(HexEncode(bytes, 0), "");
}

TEST(VaultFormatTest, HexDecodeAcceptsBothCasesAndRejectsBadText) {
  std::vector<uint8_t> out;
  ASSERT_TRUE(HexDecode("a5Ff0010", out));
  EXPECT_EQ(out, (std::vector<uint8_t>{0xA5, 0xFF, 0x00, 0x10}));
  // `12 4` and `-1` have an even length, so it is their characters that must cause the refusal,
  // not the digit count.
  const char* bad[] = {"", "A", "ABC", "0G", "g0", "12 4", "-1", "0x", "\xC3\xA9"};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    // Filled again before each call, so the check for an empty result proves that a failed decode
    // clears old contents.
    out = {1, 2, 3};
    EXPECT_FALSE(HexDecode(text, out));
    EXPECT_TRUE(out.empty());
  }
}

TEST(VaultFormatTest, ParseSkipsWhatIsMalformed) {
  // Accounts belong to the last accepted server line. The refused `S||x|y` leaves `k:1` current,
  // so StillOne still lands there as its fourth account.
  const std::string vault =
      "# comment\r\n"
      "A|Early|1|0|AA\r\n"                 // before any server: lost
      "S|k:1|Label One|n:1,,m:1\r\n"      // empty alias piece dropped
      "A|Nick|1|0|ABCD\r\n"
      "A|Four|1|0\r\n"                      // four fields: skipped
      "A|NeverAsk|0|1|\r\n"                 // empty sealed field: kept
      "A||1|1|EE\r\n"                       // empty nickname: skipped
      "A|Flags|true|01|FF|extra|fields\n"   // LF only; flags other than "1" are off
      "S||x|y\r\n"                          // empty key: skipped, current server stays
      "A|StillOne|1|1|11\r\n"
      "S|k:2\r\n"                           // two fields: skipped
      "\r\n"
      "garbage line\r\n"
      "S|k:2||\r\n"                         // empty label reads as the key
      "A|Other|1|1|22\r\r\n"                // only one CR removed
      "S|k:1|dup|\r\n"                      // same key again: a second entry
      "A|Last|1|0|33";                      // no line end at the end of the file
  AccountStore store;
  ParseVault(vault, store);
  // A fatal check, because the indexing below would run past the end of a shorter store.
  ASSERT_EQ(store.size(), 3u);

  EXPECT_EQ(store[0].key, "k:1");
  EXPECT_EQ(store[0].label, "Label One");
  EXPECT_EQ(store[0].aliases, (Fields{"n:1", "m:1"}));
  ASSERT_EQ(store[0].accounts.size(), 4u);
  struct Row { const char* nick; bool on; bool never; const char* sealed; };
  const Row rows[] = {{"Nick", true, false, "ABCD"},
                      {"NeverAsk", false, true, ""},
                      {"Flags", false, false, "FF"},
                      {"StillOne", true, true, "11"}};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(rows[i].nick);
    const AccountRecord& a = store[0].accounts[i];
    EXPECT_EQ(a.nickname, rows[i].nick);
    EXPECT_EQ(a.loginEnabled, rows[i].on);
    EXPECT_EQ(a.neverAsk, rows[i].never);
    EXPECT_EQ(a.sealedPassword, rows[i].sealed);
  }

  EXPECT_EQ(store[1].label, "k:2");
  EXPECT_TRUE(store[1].aliases.empty());
  ASSERT_EQ(store[1].accounts.size(), 1u);
  // The line ends in two CRs before the LF and only one is stripped, so the other stays part of
  // the last field.
  EXPECT_EQ(store[1].accounts[0].sealedPassword, "22\r");
  EXPECT_EQ(store[2].label, "dup");
  ASSERT_EQ(store[2].accounts.size(), 1u);
  EXPECT_EQ(store[2].accounts[0].sealedPassword, "33");
}

// The nicknames differ only in case, and both records are kept: the parser leaves duplicates for
// its callers to deal with.
TEST(VaultFormatTest, DuplicateAccountLinesAreNotMerged) {
  AccountStore store;
  ParseVault("S|k:1|L|\r\nA|Nick|1|0|AA\r\nA|NICK|0|0|BB\r\n", store);
  ASSERT_EQ(store.size(), 1u);
  EXPECT_EQ(store[0].accounts.size(), 2u);
}

// Each entry exercises one writer rule: separators and line breaks inside texts, a server without
// accounts, and a server without aliases whose label equals its key.
AccountStore SampleStore() {
  AccountStore store;
  store.push_back(ServerEntry{"k:1", "Label|With\r\nBreaks", {"n:1", "al|ias"},
                              {{"Nick|Name", "ABCDEF", true, false}, {"Never", "", false, true}}});
  store.push_back(ServerEntry{"empty:1", "No accounts", {"x:1"}, {}});
  store.push_back(ServerEntry{"k:2", "k:2", {}, {{"Solo", "00", false, false}}});
  return store;
}

// `empty:1` has no accounts and so is missing from the output. CR and LF each become a space,
// which is why two stand between `With` and `Breaks`.
TEST(VaultFormatTest, SerializeWritesHeaderEntriesWithAccountsAndSanitizedTexts) {
  EXPECT_EQ(SerializeVault(SampleStore()),
            "# TESAVO Kestrovan Vault (Windows DPAPI encrypted per-user)\r\n"
            "S|k:1|Label With  Breaks|n:1,al ias\r\n"
            "A|Nick Name|1|0|ABCDEF\r\n"
            "A|Never|0|1|\r\n"
            "S|k:2|k:2|\r\n"
            "A|Solo|0|0|00\r\n");
  EXPECT_EQ(SerializeVault(AccountStore()),
            "# TESAVO Kestrovan Vault (Windows DPAPI encrypted per-user)\r\n");
}

// Only the bytes are compared, since the first save already changes the store by cleaning texts
// and dropping the server without accounts. After that, another round must change nothing.
TEST(VaultFormatTest, SaveLoadSaveGivesTheSameBytes) {
  const std::string first = SerializeVault(SampleStore());
  AccountStore loaded;
  ParseVault(first, loaded);
  EXPECT_EQ(SerializeVault(loaded), first);
}

// The comma is not escaped, so one alias `a,b` is written as `a,b` and read back as two. Joining
// those two gives the same text again.
TEST(VaultFormatTest, AliasWithCommaBecomesTwoAliasesAfterLoad) {
  AccountStore store;
  store.push_back(ServerEntry{"k:1", "L", {"a,b"}, {{"Nick", "AA", true, false}}});
  const std::string first = SerializeVault(store);
  AccountStore loaded;
  ParseVault(first, loaded);
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0].aliases, (Fields{"a", "b"}));
  // The bytes still agree; only the entry's shape changed.
  EXPECT_EQ(SerializeVault(loaded), first);
}

}  // namespace
}  // namespace kestrovan
