// The [LearnedLogins] lines: values read and written, lines kept that the module
// cannot read, remember and forget with their writes, a server's last account
// taking its learned dialogs with it; the dialog tests and the hash behind them.
#include <gtest/gtest.h>

#include "fakes/storage_fakes.h"
#include "login/login_classifier.h"
#include "storage/account_store.h"
#include "storage/learned_logins.h"

namespace kestrovan {
namespace {

// The learned dialogs, the accounts and the storage fake outlive a single test, so the fixture
// empties them both before and after each one. Tests of other suites then don't inherit entries
// from here.
class LearnedLoginsTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    // Clearing the map directly bypasses ForgetLearnedDialogs, so a write failure a test left
    // switched on cannot get in the way.
    MutableLearnedLogins().clear();
    MutableAccountStore().clear();
    fakes::ResetStorageFake();
  }
  // A reference to the fake's live map, so each call sees the writes made since the last. at()
  // throws on a missing key, which fails the test.
  static const std::map<std::string, std::string>& Lines() { return fakes::Storage().learnedLines; }
};

TEST_F(LearnedLoginsTest, ValuesAreReadItemByItemAndWhatIsNotUnderstoodIsKept) {
  // An item is style/id/hash. Styles 1 and 3 are read and 2 is not; the id must be non-negative
  // and fit its type, and the hash needs exactly 16 hex digits. Lowercase digits and spaces around
  // a comma are accepted but written back as uppercase without spaces, and a repeated item counts
  // once.
  const struct {
    const char* value;
    size_t dialogs;
    const char* kept;
    const char* written;  // FormatLearnedValue of what was read
  } rows[] = {
      {"3/27/00000000000000FF", 1, "", "3/27/00000000000000FF"},
      {"3/27/00000000000000ff , 1/4/0123456789ABCDEF", 2, "", "3/27/00000000000000FF,1/4/0123456789ABCDEF"},
      {"3/27/00000000000000FF,3/27/00000000000000FF", 1, "", "3/27/00000000000000FF"},
      {"2/27/00000000000000FF", 0, "2/27/00000000000000FF", "2/27/00000000000000FF"},
      {"3/-1/00000000000000FF", 0, "3/-1/00000000000000FF", "3/-1/00000000000000FF"},
      {"3/27/FF", 0, "3/27/FF", "3/27/FF"},
      {"3/27/00000000000000FG", 0, "3/27/00000000000000FG", "3/27/00000000000000FG"},
      {"3/99999999999/00000000000000FF", 0, "3/99999999999/00000000000000FF", "3/99999999999/00000000000000FF"},
      {"garbage,3/5/000000000000000A", 1, "garbage", "3/5/000000000000000A,garbage"},
      {"", 0, "", ""},
      {",,", 0, "", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.value);
    LearnedServer server;
    // The result says whether at least one dialog was read, not whether the whole value was
    // understood: "garbage,3/5/000000000000000A" gives true, while an empty value gives false.
    EXPECT_EQ(ParseLearnedValue(row.value, &server), row.dialogs > 0);
    EXPECT_EQ(server.dialogs.size(), row.dialogs);
    EXPECT_EQ(server.keptItems, row.kept);
    // Readable dialogs are written first and kept text after them, so "garbage" moves from the
    // front of its line to the end.
    EXPECT_EQ(FormatLearnedValue(server), row.written);
  }
  LearnedServer many;
  std::string value;
  // Ten distinct items, from 1/0 to 1/9, so the limit and not the removal of duplicates is what
  // cuts the list.
  for (int i = 0; i < 10; ++i) value += (i ? "," : "") + std::string("1/") + std::to_string(i) + "/0000000000000001";
  ParseLearnedValue(value, &many);
  EXPECT_EQ(many.dialogs.size(), kMaxLearnedPerServer);
}

TEST_F(LearnedLoginsTest, KeysTheProfileRoutinesKeepAsOneKey) {
  EXPECT_TRUE(IsUsableLearnedKey("127.0.0.1:7777"));
  EXPECT_TRUE(IsUsableLearnedKey("play.example.ro:7777"));
  // In an INI line an equals sign would end the key early, a leading semicolon would make it a
  // comment and a leading bracket a section. Spaces, quotes, non-ASCII bytes and the empty key are
  // refused too.
  for (const char* bad : {"", "a b:7777", "a=b:7777", ";x:1", "[x]:1", "\"x\":1", "caf\xE9:7777"}) {
    EXPECT_FALSE(IsUsableLearnedKey(bad)) << bad;
  }
  EXPECT_FALSE(IsUsableLearnedKey(std::string(kMaxLearnedKeyLength + 1, 'a')));
  // The unusable key is refused before storage is reached, which the write count of 0 confirms.
  EXPECT_FALSE(RememberLearnedDialog("a=b:7777", {3, 1, 1}));
  EXPECT_EQ(fakes::Storage().learnedWrites, 0);
}

TEST_F(LearnedLoginsTest, LoadedLinesKeepTheFirstOfAKeyAndIgnoreWhatTheyCannotRead) {
  LoadLearnedLoginsFromLines({"127.0.0.1:7777=3/27/00000000000000FF", "no equals sign", "bad key=3/1/0000000000000001",
                              "127.0.0.1:7777=3/99/0000000000000001", "10.0.0.9:7777=junk"});
  ASSERT_EQ(LearnedLogins().size(), 2u);
  EXPECT_TRUE(HasLearnedLogins("127.0.0.1:7777"));
  EXPECT_TRUE(IsLearnedDialog("127.0.0.1:7777", 3, 27, 0xFF));
  EXPECT_FALSE(IsLearnedDialog("127.0.0.1:7777", 3, 99, 1)) << "a later line of the same key is not read";
  // The next three lookups each change one part, style, id or hash, to show that all must match.
  EXPECT_FALSE(IsLearnedDialog("127.0.0.1:7777", 1, 27, 0xFF));
  EXPECT_FALSE(IsLearnedDialog("127.0.0.1:7777", 3, 28, 0xFF));
  EXPECT_FALSE(IsLearnedDialog("127.0.0.1:7777", 3, 27, 0xFE));
  EXPECT_TRUE(IsLearnedDialog("127.0.0.1:7777", 3, 27, 0xFF));
  // The server has an entry, but only readable dialogs count as learned logins.
  EXPECT_FALSE(HasLearnedLogins("10.0.0.9:7777"));

  // Remembering on the unreadable line keeps its text; forgetting leaves only that.
  ASSERT_TRUE(RememberLearnedDialog("10.0.0.9:7777", {1, 4, 0xABC}));
  EXPECT_EQ(Lines().at("10.0.0.9:7777"), "1/4/0000000000000ABC,junk");
  ASSERT_TRUE(ForgetLearnedDialogs("10.0.0.9:7777"));
  EXPECT_EQ(Lines().at("10.0.0.9:7777"), "junk");
  EXPECT_FALSE(HasLearnedLogins("10.0.0.9:7777"));
}

TEST_F(LearnedLoginsTest, RememberAndForgetWriteTheServersLine) {
  ASSERT_TRUE(RememberLearnedDialog("127.0.0.1:7777", {3, 27, 0x1234}));
  ASSERT_TRUE(RememberLearnedDialog("127.0.0.1:7777", {3, 27, 0x1234}));
  EXPECT_EQ(Lines().at("127.0.0.1:7777"), "3/27/0000000000001234");
  // With 3/27 already stored, eight more ids make nine dialogs, one too many.
  for (int32_t id = 1; id <= 8; ++id) ASSERT_TRUE(RememberLearnedDialog("127.0.0.1:7777", {1, id, 7}));
  EXPECT_FALSE(IsLearnedDialog("127.0.0.1:7777", 3, 27, 0x1234)) << "the ninth drops the oldest";
  EXPECT_TRUE(IsLearnedDialog("127.0.0.1:7777", 1, 8, 7));
  ASSERT_TRUE(RememberLearnedDialog("10.0.0.9:7777", {3, 2, 5}));

  EXPECT_TRUE(ForgetLearnedDialogs("127.0.0.1:7777"));
  // With no unreadable text to keep, the whole line goes, unlike the "junk" line in the test
  // above.
  EXPECT_EQ(Lines().count("127.0.0.1:7777"), 0u);
  EXPECT_TRUE(HasLearnedLogins("10.0.0.9:7777"));
  const int writes = fakes::Storage().learnedWrites;
  EXPECT_TRUE(ForgetLearnedDialogs("127.0.0.1:7777")) << "nothing left to forget";
  EXPECT_TRUE(ForgetLearnedDialogs("unknown:1"));
  EXPECT_EQ(fakes::Storage().learnedWrites, writes);

  // A failed write: false, kept (or dropped) in memory for this run.
  fakes::Storage().learnedWriteFails = true;
  EXPECT_FALSE(RememberLearnedDialog("127.0.0.1:7777", {3, 27, 1}));
  // This server was forgotten above, so only the remember whose write failed can have put the
  // dialog in memory.
  EXPECT_TRUE(IsLearnedDialog("127.0.0.1:7777", 3, 27, 1));
  EXPECT_FALSE(ForgetLearnedDialogs("10.0.0.9:7777"));
  EXPECT_FALSE(HasLearnedLogins("10.0.0.9:7777"));
}

TEST_F(LearnedLoginsTest, DeletingAServersLastAccountForgetsItsDialogs) {
  StoreAccount("127.0.0.1:7777", "Test", "", "One", "AA", true);
  StoreAccount("127.0.0.1:7777", "Test", "", "Two", "BB", true);
  ASSERT_TRUE(RememberLearnedDialog("127.0.0.1:7777", {3, 27, 1}));
  EXPECT_TRUE(DeleteAccount("127.0.0.1:7777", "One"));
  EXPECT_TRUE(HasLearnedLogins("127.0.0.1:7777")) << "another account is left";
  // The nickname was stored as "Two", so accounts are matched without regard to case.
  EXPECT_TRUE(DeleteAccount("127.0.0.1:7777", "two"));
  EXPECT_FALSE(HasLearnedLogins("127.0.0.1:7777"));
  EXPECT_EQ(Lines().count("127.0.0.1:7777"), 0u);

  // The line not removed: the delete reports it.
  StoreAccount("127.0.0.1:7777", "Test", "", "One", "AA", true);
  ASSERT_TRUE(RememberLearnedDialog("127.0.0.1:7777", {3, 27, 1}));
  // Set only after the remember, whose write must succeed; the failure then hits the removal of
  // the line during the delete.
  fakes::Storage().learnedWriteFails = true;
  EXPECT_FALSE(DeleteAccount("127.0.0.1:7777", "One"));
}

TEST(OnRequestClassifierTest, FillableDialogsAndTheirHash) {
  // Only styles 1 and 3 can be filled. No login wording is needed, as "Type something" passes;
  // instead, signs of another purpose such as a bank, PIN, e-mail, code or registration refuse the
  // dialog. "{FF0000}BANK" shows that colour codes and case do not hide such a word.
  const struct {
    int style;
    const char* caption;
    const char* body;
    bool fillable;
  } rows[] = {
      {3, "Account", "This account is registered. Enter your password to login.", true},
      {3, "Cont", "Acest cont este inregistrat. Introdu parola.", true},
      {1, "Account", "Type something", true},
      {2, "Account", "This account is registered.", false},
      {0, "Account", "This account is registered.", false},
      {3, "Bank", "Registered. Password:", false},
      {3, "Account", "Registered. Enter PIN:", false},
      {3, "Account", "Registered. Your e-mail:", false},
      {1, "Account", "Registered. Confirm your password", false},
      {3, "{FF0000}BANK", "", false},
      {3, "Register", "Choose a password", false},
      {3, "Akun", "Akun kamu belum terdaftar", false},
      {3, "Cont", "PIN-ul tau:", false},
      {1, "Server", "Type the 6-digit code we sent you", false},
      {1, "Chat", "Message to all players:", true},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(IsFillableOnRequest(row.style, row.caption, row.body), row.fillable) << row.caption << " | " << row.body;
  }
  // A missing caption does not stop the body from being checked.
  EXPECT_FALSE(IsFillableOnRequest(3, nullptr, "Enter PIN"));
  EXPECT_TRUE(IsFillableOnRequest(3, nullptr, nullptr));

  // A learned dialog still has to ask for the account's password.
  const struct {
    int style;
    const char* caption;
    const char* body;
    const char* nickname;
    bool asks;
  } asks[] = {
      {1, "Account", "Enter your password:", "", true},
      {1, "Conta", "Digite sua senha", "", true},
      {1, "\xC0\xEA\xEA\xE0\xF3\xED\xF2", "\xCF\xE0\xF0\xEE\xEB\xFC:", "", true},
      {3, "Server", "Hi John_Doe, type it below", "John_Doe", true},
      {3, "Server", "Hi Jo, type it below", "Jo", false},
      {1, "Server", "Message to all players:", "", false},
      {3, "Account", "Enter your password or PIN", "", false},
      {3, "Register", "Enter a password", "", false},
  };
  // This test is stricter: "Message to all players:" was fillable above but does not ask for a
  // password. The player's nickname in the body is enough, though not one as short as "Jo", and a
  // mention of a PIN outweighs the word password.
  for (const auto& row : asks) {
    EXPECT_EQ(AsksForAccountPassword(row.style, row.caption, row.body, row.nickname), row.asks)
        << row.caption << " | " << row.body;
  }

  // Colour codes and case do not change the hash; the caption and the button do,
  // and the line feed keeps them apart.
  EXPECT_EQ(LearnedDialogHash("{FFFFFF}ACCOUNT", "Enter"), LearnedDialogHash("account", "ENTER"));
  EXPECT_NE(LearnedDialogHash("Account", "Enter"), LearnedDialogHash("Account", "OK"));
  EXPECT_NE(LearnedDialogHash("Account", "Enter"), LearnedDialogHash("Accounts", "Enter"));
  // Without a separator both pairs would hash the same text, "abc".
  EXPECT_NE(LearnedDialogHash("ab", "c"), LearnedDialogHash("a", "bc"));
  EXPECT_EQ(LearnedDialogHash(nullptr, nullptr), LearnedDialogHash("", ""));
  // FNV-1a of a lone line feed.
  EXPECT_EQ(LearnedDialogHash("", ""), 0xAF63C74C8601C8DDull);
}

}  // namespace
}  // namespace kestrovan
