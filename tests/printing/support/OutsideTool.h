// Tests that need an outside program (LibreOffice, unrtf). On a developer's machine without
// it they skip and say why; under scripts/test.sh, which installs every package the project
// needs and sets QB_REQUIRE_TOOLS, a missing program fails the test instead of hiding it.
#pragma once

#include <QtTest>

#define QB_REQUIRE_TOOL(missing, what)                                                        \
    do {                                                                                      \
        if (missing) {                                                                        \
            if (qEnvironmentVariableIsSet("QB_REQUIRE_TOOLS")) QFAIL(what " is not installed"); \
            QSKIP(what " is not installed");                                                  \
        }                                                                                     \
    } while (false)
