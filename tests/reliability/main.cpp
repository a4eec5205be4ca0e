/*
 * GoogleTest runs every test inside one UiEnvironment, which it owns and deletes.
 */
#include <gtest/gtest.h>

#include "../playout/playout_fixture.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new kestrum::testing::UiEnvironment);
    return RUN_ALL_TESTS();
}
