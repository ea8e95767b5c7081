#include "samp/dialog.h"

#include <gtest/gtest.h>

#include "fakes/fake_samp_client.h"
#include "samp/client_build.h"

namespace kestrovan {
namespace {

using fake::kClientBase;

class DialogTest : public ::testing::Test {
 protected:
  uint32_t dialog = 0, editBox = 0, text = 0;
  std::vector<uint32_t> resizes;
  void SetUp() override { Load(4); }
  void Load(int build) {
    fake::LoadFakeClient(fake::EntryPointOf(build));
    dialog = fake::NewObject(0x100);
    editBox = fake::NewObject(0x100);
    fake::Put32(kClientBase + KnownBuildAddresses(build).dialogSlot, dialog);
    fake::Put32(dialog + kDialogEditBox, editBox);
    fake::Put32(dialog + kDialogActive, 1);
    fake::Put32(dialog + kDialogStyle, 3);
    fake::Put32(dialog + kDialogId, 42);
    SetBuffer(256);
    resizes.clear();
    const uint32_t resize = KnownBuildAddresses(build).editBufferResize;
    if (resize != 0) {
      fake::g_world.routines[kClientBase + resize] = [this](uint32_t object,
                                                            const std::vector<uintptr_t>& args) {
        EXPECT_EQ(object, editBox + kEditTextBuffer);
        resizes.push_back(uint32_t(args[0]));
        SetBuffer(uint32_t(args[0]));
        return 0u;
      };
    }
  }
  void SetBuffer(uint32_t capacity) {
    text = fake::NewObject(capacity * 2 + 2);
    fake::Put32(editBox + kEditTextBuffer, text);
    fake::Put32(editBox + kEditTextCapacity, capacity);
  }
  void PutWide(const std::string& s) {
    std::vector<uint8_t> bytes;
    for (char c : s) bytes.insert(bytes.end(), {uint8_t(c), 0});
    bytes.insert(bytes.end(), {0, 0});
    fake::PutBytes(text, bytes);
  }
  std::string Read() {
    char buffer[600];
    return GetDialogInputText(dialog, buffer, sizeof buffer) ? buffer : "<failed>";
  }
};

TEST_F(DialogTest, PollCopiesCaptionAndBodyWithinLimits) {
  const std::string caption(80, 'c');
  fake::PutText(dialog + kDialogCaption, caption);  // runs past the object into the next
  const uint32_t body = fake::NewObject(2000);
  fake::PutText(body, std::string(1500, 'b'));
  fake::Put32(dialog + kDialogBody, body);
  DialogSnapshot s;
  ASSERT_TRUE(PollDialog(&s));
  EXPECT_EQ(s.dialog, dialog);
  EXPECT_EQ(s.id, 42);
  EXPECT_EQ(s.style, 3);
  EXPECT_EQ(s.caption, caption.substr(0, 64));
  EXPECT_EQ(s.body, std::string(1023, 'b'));
  EXPECT_TRUE(IsDialogActive());
  EXPECT_EQ(GetActiveDialogId(), 42);

  fake::Put32(dialog + kDialogBody, 0);
  ASSERT_TRUE(PollDialog(&s));
  EXPECT_EQ(s.body, "");

  fake::Put32(dialog + kDialogActive, 0);
  EXPECT_FALSE(PollDialog(&s));
  EXPECT_FALSE(IsDialogActive());
  EXPECT_EQ(GetActiveDialogId(), -1);
}

TEST_F(DialogTest, EditBoxIsReadAndWritten) {
  PutWide("secret");
  EXPECT_EQ(Read(), "secret");
  // Capacity 256 is enlarged to 512 before writing a 300-character text.
  const std::string long300(300, 'p');
  EXPECT_TRUE(SetDialogInputText(dialog, long300.c_str()));
  EXPECT_EQ(resizes, std::vector<uint32_t>{512});
  EXPECT_EQ(Read(), long300);
  // Too long even then: the field is left empty and the call says the text is not in it.
  EXPECT_FALSE(SetDialogInputText(dialog, std::string(600, 'q').c_str()));
  EXPECT_EQ(Read(), "");
}

TEST_F(DialogTest, CapacityLimits) {
  for (uint32_t capacity : {0u, 1u, 8193u}) {
    SCOPED_TRACE(capacity);
    fake::Put32(editBox + kEditTextCapacity, capacity);
    EXPECT_EQ(Read(), "<failed>");
  }
  fake::Put32(editBox + kEditTextCapacity, 2);
  PutWide("a");
  EXPECT_EQ(Read(), "a");
  // Capacity 1: writing enlarges first where the resize routine is known ...
  SetBuffer(1);
  EXPECT_TRUE(SetDialogInputText(dialog, "pw"));
  EXPECT_EQ(Read(), "pw");
  // ... and fails on build 7, which has none.
  Load(7);
  SetBuffer(1);
  EXPECT_FALSE(SetDialogInputText(dialog, "pw"));
}

TEST_F(DialogTest, BadPointersFailQuietly) {
  const uint32_t bad[] = {0, 0x00001000, 0xFFFE0000, 0x50000000 /* unmapped */};
  const uint32_t cells[] = {kClientBase + KnownBuildAddresses(4).dialogSlot,
                            0 /* edit box, set below */, 0 /* text buffer */};
  for (uint32_t value : bad) {
    for (int which = 0; which < 3; ++which) {
      SCOPED_TRACE(testing::Message() << value << " at " << which);
      Load(4);
      const uint32_t cell = which == 0 ? cells[0]
                            : which == 1 ? dialog + kDialogEditBox
                                         : editBox + kEditTextBuffer;
      fake::Put32(cell, value);
      if (which == 0) {
        DialogSnapshot s;
        EXPECT_FALSE(PollDialog(&s));
        EXPECT_FALSE(IsDialogActive());
        // An unmapped object is in the accepted range: present, but unreadable.
        EXPECT_EQ(IsClientReady(), value == 0x50000000);
      } else {
        EXPECT_EQ(Read(), "<failed>");
      }
      if (which == 1) {
        EXPECT_FALSE(SetDialogInputText(dialog, "x"));
      }
    }
  }
  EXPECT_FALSE(GetDialogInputText(0, nullptr, 10));
  EXPECT_FALSE(SetDialogInputText(dialog, nullptr));
}

// Texts the detours take from the client: bounded, NUL-terminated, and a text
// that runs into unmapped memory or lies outside the accepted range is empty.
TEST_F(DialogTest, ForeignTextIsCopiedIntoABoundedBuffer) {
  const uint32_t page = 0x60000000;
  fake::Map(page, 0x2000);
  const std::string longText(0x1800, 'a');
  fake::PutText(page + 0x100, "Login");
  fake::PutText(page + 0x200, longText);  // crosses into the second page
  std::vector<uint8_t> tail(16, 'z');     // no NUL before the end of the region
  fake::PutBytes(page + 0x2000 - 16, tail);
  struct Case {
    const char* name;
    uint32_t address;
    size_t size;
    bool ok;
    std::string expected;
  };
  const Case cases[] = {
      {"short text", page + 0x100, 65, true, "Login"},
      {"cut at the buffer", page + 0x100, 4, true, "Log"},
      {"across a page, cut", page + 0x200, 1024, true, std::string(1023, 'a')},
      {"runs into unmapped memory", page + 0x2000 - 16, 64, false, ""},
      {"ends right at the buffer", page + 0x2000 - 16, 17, true, std::string(16, 'z')},
      {"null", 0, 64, false, ""},
      {"below the accepted range", 0x1000, 64, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<char> buffer(c.size, 'x');
    EXPECT_EQ(CopyForeignText(c.address, buffer.data(), buffer.size()), c.ok);
    EXPECT_EQ(std::string(buffer.data()), c.expected);
  }
  char one = 'x';
  EXPECT_TRUE(CopyForeignText(page + 0x100, &one, 1));
  EXPECT_EQ(one, '\0');
  EXPECT_FALSE(CopyForeignText(page + 0x100, nullptr, 8));
}

TEST_F(DialogTest, CloseRoutineIsCalledWithTheButton) {
  std::vector<uint32_t> buttons;
  fake::g_world.routines[GetDialogCloseRoutine()] = [&](uint32_t object,
                                                        const std::vector<uintptr_t>& args) {
    EXPECT_EQ(object, dialog);
    buttons.push_back(uint32_t(args[0]));
    return 0u;
  };
  EXPECT_EQ(GetDialogCloseRoutine(), kClientBase + KnownBuildAddresses(4).dialogClose);
  EXPECT_TRUE(CloseDialogWithButton(dialog, 1));
  EXPECT_EQ(buttons, std::vector<uint32_t>{1});
  fake::LoadFakeClient(0x999);  // unknown build: nothing to call
  EXPECT_EQ(GetDialogCloseRoutine(), 0u);
  EXPECT_FALSE(CloseDialogWithButton(dialog, 1));
}

}  // namespace
}  // namespace kestrovan
