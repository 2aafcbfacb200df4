// A child program for the Process tests.
//   process_child exit N        ends at once with code N
//   process_child pump FILE     makes its message queue, creates FILE (ready), then runs a
//                               message loop and ends with the code of the quit message
//   process_child stall         never pumps messages; ends after a minute
#include <windows.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "exit") == 0)
        return std::atoi(argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], "pump") == 0) {
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
        HANDLE ready = CreateFileA(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (ready != INVALID_HANDLE_VALUE)
            CloseHandle(ready);
        while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        }
        return static_cast<int>(msg.wParam);
    }
    if (argc >= 2 && std::strcmp(argv[1], "stall") == 0) {
        Sleep(60000);
        return 0;
    }
    return 100;
}
