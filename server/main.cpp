// office-server [--port N] [--data DIR] [--demo] [--bench-routes]
// Serves the office methods on 127.0.0.1 (port 8096 unless given; 0 takes a free port) with its data
// in DIR (default "office-data"); --demo adds the demonstration account 1 with device 1;
// --bench-routes adds the upload benchmark's routes (OfficeServer::kSinkPath and the floor). When it
// listens it writes "listening on 127.0.0.1:PORT" on its output. SIGINT or SIGTERM stop it.
#include "DemoData.h"
#include "OfficeServer.h"
#include "OfficeService.h"
#include "OfficeStore.h"

#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <malloc.h>
#include <string>
#include <thread>

namespace {

int usage()
{
    std::cerr << "usage: office-server [--port N] [--data DIR] [--demo] [--bench-routes]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // Requests bring bodies of some hundred kilobytes, which pass through several buffers each: those
    // are taken from the heap and given back to it, instead of being mapped, faulted in page by page
    // and unmapped again for every request. A heap keeps at most a few megabytes unused.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 8 << 20);
    int port = 8096;
    std::string dataDir = "office-data";
    bool demo = false;
    bool benchRoutes = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            char* end = nullptr;
            const long value = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || value < 0 || value > 65535)
                return usage();
            port = static_cast<int>(value);
        } else if (arg == "--data" && i + 1 < argc) {
            dataDir = argv[++i];
        } else if (arg == "--demo") {
            demo = true;
        } else if (arg == "--bench-routes") {
            benchRoutes = true;
        } else {
            return usage();
        }
    }

    // The signals are taken by sigwait below, not by whichever thread happens to run.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        office::OfficeStore store(dataDir);
        if (demo)
            office::seedDemo(store);
        office::OfficeService service(store);
        office::OfficeServer server(service, {}, benchRoutes);
        const int bound = server.bind("127.0.0.1", port);
        std::cout << "listening on 127.0.0.1:" << bound << std::endl;
        std::thread serving([&server] { server.run(); });
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.stop();
        serving.join();
    } catch (const std::exception& e) {
        std::cerr << "office-server: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
