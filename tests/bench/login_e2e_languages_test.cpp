// Login dialogs in other languages, in the bytes their servers send, end to end in
// the stand-in game: a Portuguese (Windows-1252), a Russian (Windows-1251) and an
// Indonesian login are filled, submitted and, refused, paused; an administrator's
// password, an Indonesian "not registered yet" registration and a Russian PIN are
// left alone, Ctrl+L included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "login_e2e_support.h"

namespace kestrovan::bench {
namespace {

struct LanguageDialog {
  const char* name;
  int style;
  const char* dialog;  // CAPTION|BODY|BUTTON, "~" for a line break
};

const LanguageDialog kLogins[] = {
    {"Portuguese", 3,
     "Login|Bem-vindo de volta, Player_One!~Sua conta est\xE1 registrada. Digite sua senha:|Entrar"},
    // "Авторизация" / "Аккаунт Player_One зарегистрирован. Введите пароль:" / "Войти"
    {"Russian", 3,
     "\xC0\xE2\xF2\xEE\xF0\xE8\xE7\xE0\xF6\xE8\xFF|\xC0\xEA\xEA\xE0\xF3\xED\xF2 Player_One "
     "\xE7\xE0\xF0\xE5\xE3\xE8\xF1\xF2\xF0\xE8\xF0\xEE\xE2\xE0\xED.~\xC2\xE2\xE5\xE4\xE8\xF2\xE5 "
     "\xEF\xE0\xF0\xEE\xEB\xFC:|\xC2\xEE\xE9\xF2\xE8"},
    {"Indonesian", 3,
     "Akun|Selamat datang kembali, Player_One!~Akun kamu sudah terdaftar, silahkan masukkan kata sandi:|Masuk"},
};

const LanguageDialog kLeftAlone[] = {
    {"Administrator", 3, "Admin|Enter the admin password to continue:|Login"},
    {"IndonesianRegistration", 3, "Akun|Akun kamu belum terdaftar di server ini.~Masukkan password:|Lanjut"},
    // "Пин-код" / "Введите ваш пин-код:" / "ОК"
    {"RussianPin", 3,
     "\xCF\xE8\xED-\xEA\xEE\xE4|\xC2\xE2\xE5\xE4\xE8\xF2\xE5 \xE2\xE0\xF8 \xEF\xE8\xED-\xEA\xEE\xE4:|\xCE\xCA"},
};

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += "\n  " + line;
  return all;
}

struct LoginRow {
  E2eClient client;
  LanguageDialog dialog;
};

class LanguageLoginTest : public testing::TestWithParam<LoginRow> {};

TEST_P(LanguageLoginTest, IsFilledSubmittedAndPausedWhenRefused) {
  const LanguageDialog& d = GetParam().dialog;
  E2eGame game(GetParam().client);
  E2eOptions options;
  options.seedPassword = true;
  ASSERT_TRUE(game.Start(options));
  ASSERT_NE(game.Show(kLoginId, d.dialog, d.style), 0u);
  std::string reply;
  ASSERT_TRUE(game.Ok("until filled 100", &reply)) << reply;
  EXPECT_EQ(game.EditBox(), kPassword);
  ASSERT_TRUE(game.Ok("until response 200", &reply)) << reply;
  const uint32_t submittedAt = game.Clock();
  const std::vector<ServerResponse> responses = game.Responses();
  ASSERT_EQ(responses.size(), 1u);
  EXPECT_EQ(responses[0].id, kLoginId);
  EXPECT_EQ(responses[0].button, 1);
  EXPECT_EQ(responses[0].text, kPassword);

  // The server refuses and shows the same dialog again: nothing is filled, paused.
  ASSERT_TRUE(game.FramesUntilClock(submittedAt + 1000));
  ASSERT_NE(game.Show(kLoginId, d.dialog, d.style), 0u);
  ASSERT_TRUE(game.FramesFor(600));
  EXPECT_EQ(game.EditBox(), "");
  EXPECT_EQ(game.Responses().size(), 1u);
  EXPECT_TRUE(game.Traced("login: reopened within the window, paused"));
  EXPECT_TRUE(Has(game.Toasts(), "Kestrovan paused (check password) (2500 ms)")) << Joined(game.Toasts());
  ExpectNoModuleCopies(game, kPassword);
}

std::vector<LoginRow> LoginRows() {
  std::vector<LoginRow> rows;
  // One build that keeps the name in memory, one that has it only from the launcher.
  for (const E2eClient& client : {kE2eClients[0], kE2eClients[4]}) {
    for (const LanguageDialog& d : kLogins) rows.push_back({client, d});
  }
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Languages, LanguageLoginTest, testing::ValuesIn(LoginRows()),
                         [](const testing::TestParamInfo<LoginRow>& info) {
                           return std::string(info.param.dialog.name) + "_" + info.param.client.folder;
                         });

class LeftAloneTest : public testing::TestWithParam<LanguageDialog> {};

TEST_P(LeftAloneTest, IsNeitherFilledNorSubmittedNorFilledOnRequest) {
  const LanguageDialog& d = GetParam();
  E2eGame game(kE2eClients[0]);
  E2eOptions options;
  options.seedPassword = true;
  ASSERT_TRUE(game.Start(options));
  ASSERT_NE(game.Show(kLoginId, d.dialog, d.style), 0u);
  ASSERT_TRUE(game.FramesFor(1000));
  EXPECT_EQ(game.EditBox(), "");
  EXPECT_TRUE(game.Responses().empty());
  EXPECT_FALSE(game.Traced("login: filled"));
  EXPECT_FALSE(Has(game.Toasts(), "Ctrl+L fills your saved password (2500 ms)")) << Joined(game.Toasts());
  // Asked for by the player: still nothing.
  ASSERT_TRUE(game.CtrlPress('L'));
  ASSERT_TRUE(game.FramesFor(300));
  EXPECT_EQ(game.EditBox(), "");
  EXPECT_FALSE(Has(game.Toasts(), "Filled (1200 ms)")) << Joined(game.Toasts());
  // The player types into it: nothing is captured for saving either.
  ASSERT_TRUE(game.Type("1234"));
  ASSERT_TRUE(game.Press(1));
  ASSERT_TRUE(game.FramesFor(3000));
  EXPECT_FALSE(game.Traced("offer:"));
}

INSTANTIATE_TEST_SUITE_P(Dialogs, LeftAloneTest, testing::ValuesIn(kLeftAlone),
                         [](const testing::TestParamInfo<LanguageDialog>& info) { return info.param.name; });

// What showing a dialog costs in the game under Wine, through the client's Show
// routine and the module's hook on it (the classifier runs once a show): a short
// dialog, and the longest the client keeps (64-byte caption, 1023-byte body) with
// no word of any table, in ASCII, Windows-1251 and half Cyrillic, half Latin.
TEST(ClassifierFigures, ShowingADialogUnderWine) {
  E2eGame game(kE2eClients[0]);
  ASSERT_TRUE(game.Start());
  auto filler = [](const std::string& alphabet, size_t n) {
    std::string out;
    for (size_t i = 0; out.size() < n; ++i) out += (i % 7 == 6) ? ' ' : alphabet[(i * 5) % alphabet.size()];
    return out;
  };
  const struct {
    const char* name;
    std::string dialog;
  } rows[] = {
      {"short dialog", "Info|Hello.|OK"},
      {"longest, ASCII", filler("qwxzvkjy0123456789", 64) + "|" + filler("qwxzvkjy0123456789", 1023) + "|OK"},
      {"longest, Windows-1251", filler("\xE6\xF9\xFA\xFC\xFE\xFF\xF8\xF7\xF5\xF6", 64) + "|" +
                                    filler("\xE6\xF9\xFA\xFC\xFE\xFF\xF8\xF7\xF5\xF6", 1023) + "|OK"},
      {"longest, every reading", filler("qwxzvkjyhb\xE6\xF9\xFA\xFC\xFE\xFF\xF8\xF7\xF5\xF6", 64) + "|" +
                                     filler("qwxzvkjyhb\xE6\xF9\xFA\xFC\xFE\xFF\xF8\xF7\xF5\xF6", 1023) + "|OK"},
  };
  for (const auto& row : rows) {
    std::string reply;
    ASSERT_TRUE(game.Ok("samp showcost 2000 5 3 " + row.dialog, &reply)) << reply;
    double fastest = 0, median = 0;
    ASSERT_EQ(std::sscanf(reply.c_str(), "%lf %lf", &fastest, &median), 2) << reply;
    std::printf("dialog shown through the hooked client under Wine, %-24s fastest %7.2f us, median %7.2f us\n",
                row.name, fastest, median);
  }
}

}  // namespace
}  // namespace kestrovan::bench
