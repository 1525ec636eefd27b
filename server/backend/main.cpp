// talvine-backend: the HTTP backend (default), plus operator commands on a data folder or a database.
#include <sys/stat.h>

#include <iostream>
#include <string>

#include <curl/curl.h>

#include "backend/BackendOptions.h"
#include "backend/OperatorCommands.h"
#include "backend/ServeCommand.h"
#include "common/Crypto.h"
#include "common/Logging.h"

using namespace talvine;

int main(int argc, char** argv) {
    try {
        // libsodium has to be initialised before its other functions are used. Inside the try
        // block a failure is printed and ends the program with 1.
        server::crypto::init();
        // Every file this program makes (database, its journal, secrets, outbox) is the owner's alone.
        ::umask(077);
        // Done before serving starts, because libcurl's global set-up belongs ahead of any other
        // use of the library.
        curl_global_init(CURL_GLOBAL_DEFAULT);
        const std::string command = argc > 1 ? argv[1] : "";
        // For an operator command the options begin after the command word, at index 2. Otherwise
        // they begin at index 1, so an unknown word such as "foo" turns up among the positional
        // arguments and is refused below.
        const bool operatorCommand = command == "config" || command == "withdrawal" || command == "ledger" ||
                                     command == "reports" || command == "operator";
        const server::ProgramOptions options(argc, argv, operatorCommand ? 2 : 1, backend::backendOptions());
        server::setupLogging("talvine-backend", options.valueOr("log-level", "info"),
                             options.valueOr("log-format", "text"));
        // Help is answered before any command runs, so adding it to a command changes nothing.
        if (options.has("help")) {
            std::cout << backend::kBackendUsage;
            return 0;
        }
        if (command == "config") return backend::configCommand(options);
        if (command == "withdrawal") return backend::withdrawalCommand(options);
        if (command == "ledger") return backend::ledgerCommand(options);
        if (command == "reports") return backend::reportsCommand(options);
        if (command == "operator") return backend::operatorCommand(options);
        if (!options.positional().empty()) {
            std::cerr << "unknown command " << options.positional().front() << "\n" << backend::kBackendUsage;
            // Wrong usage returns 2, a thrown error 1.
            return 2;
        }
        return backend::serveCommand(options);
    } catch (const std::exception& e) {
        std::cerr << "talvine-backend: " << e.what() << "\n";
        return 1;
    }
}
