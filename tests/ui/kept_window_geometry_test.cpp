/*
 * The window's position, size and maximized flag are turned into a comma-separated text and back,
 * first directly and then through the settings store. Text that does not fit the format yields no
 * geometry at all, not a partly filled one.
 */
#include "tests/qt_support/qt_test_environment.h"
#include "ui/kept_window_geometry.h"
#include "ui/settings_store.h"

#include <gtest/gtest.h>
#include <ostream>

// Lets a failed comparison print the stored text. It stays outside the unnamed namespace so that
// googletest finds it by argument-dependent lookup.
void PrintTo(const KeptWindowGeometry& kept, std::ostream* out)
{
    *out << kept_window_geometry_text(kept).toStdString();
}

namespace {

TEST(KeptWindowGeometry, TextsAndTheGeometryTheyHold)
{
    // Positions may be negative but width and height must be above zero. Spaces around numbers are
    // accepted, and the one permitted extra word may appear once.
    const struct
    {
        const char* text;
        std::optional<KeptWindowGeometry> kept;
    } cases[] = {
        {"60,70,1000,700", KeptWindowGeometry{{60, 70, 1000, 700}, false}},
        {"-8,-30,1600,1000,maximized", KeptWindowGeometry{{-8, -30, 1600, 1000}, true}},
        {" 60, 70 ,1000,700", KeptWindowGeometry{{60, 70, 1000, 700}, false}},
        {"", std::nullopt},
        {"60,70,1000", std::nullopt},
        {"60,70,1000,700,minimized", std::nullopt},
        {"60,70,1000,700,maximized,maximized", std::nullopt},
        {"60,70,wide,700", std::nullopt},
        {"60,70,0,700", std::nullopt},
        {"60,70,1000,-700", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_kept_window_geometry(QString::fromUtf8(c.text)), c.kept);
    }
}

TEST(KeptWindowGeometry, ReadsBackWhatItWroteUnderItsName)
{
    ScopedSettingsDirectory settings;
    EXPECT_EQ(read_kept_window_geometry(), std::nullopt);
    // The second value replaces the first and is not maximized, so a flag left over from the first
    // write would show.
    for (const KeptWindowGeometry& kept :
         {KeptWindowGeometry{{60, 70, 1000, 700}, true}, KeptWindowGeometry{{1, 2, 900, 578}}}) {
        write_kept_window_geometry(kept);
        EXPECT_EQ(read_kept_window_geometry(), kept);
        EXPECT_EQ(read_setting_text(QStringLiteral("window_geometry")),
                  kept_window_geometry_text(kept));
    }
    EXPECT_EQ(kept_window_geometry_text({{60, 70, 1000, 700}, true}),
              QStringLiteral("60,70,1000,700,maximized"));
}

} // namespace
