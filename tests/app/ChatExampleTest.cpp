// End to end: the chat example, packed from its folder as ./play packs it, runs as a server
// and clients in player processes of their own over a loopback port: alice and bob named on
// the command line, carol through the start window. The test reads what their windows show
// (the logs' and the name lists' texts, through the messages that a screen reader sends) and
// types with X keys and clicks.
#include "tests/app/PackedPlayer.h"
#include "tests/app/ScriptPlayers.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The controls of one class in a window, in creation order.
std::vector<HWND> Controls(HWND window, const char* className)
{
    struct Search {
        const char* className;
        std::vector<HWND> found;
    } search = {className, {}};
    EnumChildWindows(
        window,
        [](HWND child, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            char name[64] = {};
            GetClassNameA(child, name, sizeof name);
            if (lstrcmpiA(name, s->className) == 0)
                s->found.push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The list's items, read as wide texts (the list is a wide window: narrow item messages
// from another process are not converted) of plain ASCII names.
std::string ListItems(HWND list)
{
    std::string items;
    const LRESULT n = Ask(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        std::wstring item(size_t(Ask(list, LB_GETTEXTLEN, WPARAM(i), 0) + 1), L'\0');
        DWORD_PTR length = 0;
        if (!SendMessageTimeoutW(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(item.data()), SMTO_ABORTIFHUNG,
                                 2000, &length))
            length = 0;
        items += items.empty() ? "" : ",";
        for (size_t k = 0; k < length && k < item.size(); ++k)
            items += char(item[k]);
    }
    return items;
}

// One chat window: its log (the read-only multi-line edit, made first), its line to write
// and its list of names.
struct ChatWindow {
    HWND window = nullptr;
    HWND log = nullptr, entry = nullptr, list = nullptr;

    std::string Log() const { return Text(log); }
    std::string Names() const { return ListItems(list); }
};

// Waits up to 20 s for the window of that title and finds its controls: a client's window has
// its line to write too, which the script makes after the others.
bool FindChat(const char* title, ChatWindow& chat, bool client = true)
{
    for (int i = 0; i < 400; ++i, Sleep(50)) {
        chat.window = FindWindowA("3DVMainClass", title);
        if (!chat.window)
            continue;
        const std::vector<HWND> edits = Controls(chat.window, "Edit"), lists = Controls(chat.window, "ListBox");
        if (edits.size() < (client ? 2u : 1u) || lists.empty())
            continue;
        chat.log = edits[0];
        chat.entry = edits.size() > 1 ? edits[1] : nullptr;
        chat.list = lists[0];
        return true;
    }
    return false;
}

// Waits up to 20 s for the condition.
template <typename F> bool Eventually(F condition)
{
    for (int i = 0; i < 400; ++i, Sleep(50))
        if (condition())
            return true;
    return false;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Clicks the middle of a control, which gives it the keyboard.
void Click(HWND control)
{
    RECT r;
    GetWindowRect(control, &r);
    Xdotool("mousemove " + std::to_string((r.left + r.right) / 2) + " " + std::to_string((r.top + r.bottom) / 2) +
            " click 1");
}

// Ends the players still running when an assertion leaves the test early: one left running
// would keep the test's output open, and ctest would wait for it.
struct EndsPlayers {
    std::vector<HANDLE*> processes;
    ~EndsPlayers()
    {
        for (HANDLE* process : processes) {
            if (!*process)
                continue;
            TerminateProcess(*process, 1);
            WaitForSingleObject(*process, 5000);
            CloseHandle(*process);
        }
    }
};

// Closes the window as its close box does, and waits for the player to end with code 0.
void CloseAndFinish(HWND window, HANDLE& process, const char* who)
{
    PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    if (WaitForSingleObject(process, 20000) != WAIT_OBJECT_0) {
        ADD_FAILURE() << who << " did not end when its window was closed";
        TerminateProcess(process, 1);
        WaitForSingleObject(process, 5000);
    }
    DWORD code = 0xdeadbeef;
    GetExitCodeProcess(process, &code);
    EXPECT_EQ(code, 0u) << who;
    CloseHandle(process);
    process = nullptr;
}

} // namespace

TEST(ChatExample, ClientsJoinTheServerAndChatOverLoopback)
{
    SetEnvironmentVariableA("PLAYER_ERROR_BOX", "stderr");
    const std::string exe = "chat-example.exe";
    PackExample("chat", exe);

    // A port taken by another program makes the server say so: the test tries another.
    std::mt19937 random(std::random_device{}());
    ChatWindow server;
    HANDLE serverProcess = nullptr, aliceProcess = nullptr, bobProcess = nullptr, carolProcess = nullptr;
    EndsPlayers ends{{&serverProcess, &aliceProcess, &bobProcess, &carolProcess}};
    std::string port;
    for (int attempt = 0; attempt < 5 && !serverProcess; ++attempt) {
        port = std::to_string(21000 + int(random() % 19000) * 2);
        serverProcess = StartPlayer(exe, "server " + port);
        ASSERT_TRUE(serverProcess);
        ASSERT_TRUE(FindChat("Chat server", server, false));
        ASSERT_TRUE(Eventually([&] { return !server.Log().empty(); }));
        if (!Contains(server.Log(), "Listening on port " + port + ".")) {
            TerminateProcess(serverProcess, 1);
            WaitForSingleObject(serverProcess, 5000);
            CloseHandle(serverProcess);
            serverProcess = nullptr;
            Eventually([] { return !FindWindowA("3DVMainClass", "Chat server"); });
        }
    }
    ASSERT_TRUE(serverProcess) << server.Log();

    aliceProcess = StartPlayer(exe, "client alice 127.0.0.1 " + port);
    ASSERT_TRUE(aliceProcess);
    ChatWindow alice, bob;
    ASSERT_TRUE(FindChat("Chat - alice", alice));
    ASSERT_TRUE(Eventually([&] { return Contains(alice.Log(), "You are in the lobby as alice."); })) << alice.Log();
    bobProcess = StartPlayer(exe, "client bob 127.0.0.1 " + port);
    ASSERT_TRUE(bobProcess);
    ASSERT_TRUE(FindChat("Chat - bob", bob));

    // Each sees both names; alice hears that bob came; the server lists both connections.
    EXPECT_TRUE(Eventually([&] { return alice.Names() == "alice,bob"; })) << alice.Names();
    EXPECT_TRUE(Eventually([&] { return bob.Names() == "bob,alice"; })) << bob.Names();
    EXPECT_TRUE(Contains(alice.Log(), "Welcome to the chat.")) << alice.Log();
    EXPECT_TRUE(Eventually([&] { return Contains(alice.Log(), "bob joined."); })) << alice.Log();
    EXPECT_TRUE(Eventually([&] { return server.Names() == "alice,bob"; })) << server.Names();

    // alice clicks her line, types and presses Return: the line shows in both logs.
    ASSERT_TRUE(alice.entry);
    Click(alice.entry);
    Xdotool("type --delay 30 \"hello bob\"");
    Xdotool("key Return");
    EXPECT_TRUE(Eventually([&] { return Contains(bob.Log(), "alice: hello bob"); })) << bob.Log();
    EXPECT_TRUE(Contains(alice.Log(), "alice: hello bob")) << alice.Log();
    EXPECT_EQ(Text(alice.entry), "");

    // Started without arguments, the program asks: carol gives her name and the port, and
    // joins.
    carolProcess = StartPlayer(exe, "");
    ASSERT_TRUE(carolProcess);
    HWND start = nullptr;
    ASSERT_TRUE(Eventually([&] {
        start = FindWindowA("3DVMainClass", "Chat");
        return start && Controls(start, "Edit").size() == 3 && Controls(start, "Button").size() == 2;
    }));
    // The name, the host and the port; the buttons to host and to join.
    const std::vector<HWND> fields = Controls(start, "Edit"), buttons = Controls(start, "Button");
    Click(fields[0]);
    Xdotool("type --delay 30 carol");
    Click(fields[2]);
    Xdotool("key End BackSpace BackSpace BackSpace BackSpace");
    Xdotool("type --delay 30 " + port);
    Click(buttons[1]);
    ChatWindow carol;
    ASSERT_TRUE(FindChat("Chat - carol", carol));
    EXPECT_TRUE(Eventually([&] { return bob.Names() == "bob,alice,carol"; })) << bob.Names();
    EXPECT_TRUE(Eventually([&] { return carol.Names() == "carol,alice,bob" || carol.Names() == "carol,bob,alice"; }))
        << carol.Names();
    CloseAndFinish(carol.window, carolProcess, "carol");
    EXPECT_TRUE(Eventually([&] { return bob.Names() == "bob,alice"; })) << bob.Names();

    // alice closes her window: she leaves bob's list and the server's.
    CloseAndFinish(alice.window, aliceProcess, "alice");
    EXPECT_TRUE(Eventually([&] { return bob.Names() == "bob"; })) << bob.Names();
    EXPECT_TRUE(Contains(bob.Log(), "alice left.")) << bob.Log();
    EXPECT_TRUE(Eventually([&] { return Contains(server.Log(), "alice left"); })) << server.Log();
    EXPECT_TRUE(Eventually([&] { return server.Names() == "bob"; })) << server.Names();

    CloseAndFinish(bob.window, bobProcess, "bob");
    CloseAndFinish(server.window, serverProcess, "the server");
    DeleteFileA(exe.c_str());
}
