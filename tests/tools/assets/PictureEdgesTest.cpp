// A shape drawn larger than its mask keeps smooth edges: the gold trophy of the lobby advert and of
// the full-screen advert, shown big, is drawn at its size rather than enlarged from a small mask.
//
// How an edge is measured: along each row (and each column) the trophy's outline is where the gold
// gives way to the background, found between pixels by interpolation; following one outline from row
// to row, a smooth edge moves by steady amounts, while an enlarged mask's edge stands still for a few
// rows and then jumps. The mean second difference of the outline's position tells them apart.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/resources/Resources.h"

namespace talvine {
namespace {

struct Box {
    int left, top, right, bottom;
};

// How gold a pixel is: red over blue (the trophy is gold on teal and green).
double goldness(const resources::SpriteData& s, int x, int y) {
    const auto* p = &s.rgba[(static_cast<std::size_t>(y) * s.width + x) * 4];
    return double(p[0]) - double(p[2]);
}

// Where gold meets background along one line, between pixels.
std::vector<double> crossings(int length, const auto& value) {
    constexpr double kEdge = 50;
    std::vector<double> out;
    for (int i = 0; i + 1 < length; ++i) {
        const double a = value(i), b = value(i + 1);
        if ((a - kEdge) * (b - kEdge) < 0) out.push_back(i + (kEdge - a) / (b - a));
    }
    return out;
}

// Links each line's crossings to the nearest of the next line's into outlines; adds the second
// differences of every outline at least six lines long.
void secondDifferences(const std::vector<std::vector<double>>& lines, std::vector<double>& out) {
    std::vector<std::vector<double>> open, done;
    for (const auto& line : lines) {
        std::vector<std::vector<double>> next;
        std::vector<bool> used(line.size(), false);
        for (auto& outline : open) {
            int best = -1;
            for (std::size_t i = 0; i < line.size(); ++i)
                if (!used[i] && std::abs(line[i] - outline.back()) < 1.5 &&
                    (best < 0 || std::abs(line[i] - outline.back()) < std::abs(line[best] - outline.back())))
                    best = static_cast<int>(i);
            if (best < 0) {
                done.push_back(std::move(outline));
                continue;
            }
            used[static_cast<std::size_t>(best)] = true;
            outline.push_back(line[static_cast<std::size_t>(best)]);
            next.push_back(std::move(outline));
        }
        for (std::size_t i = 0; i < line.size(); ++i)
            if (!used[i]) next.push_back({line[i]});
        open = std::move(next);
    }
    done.insert(done.end(), open.begin(), open.end());
    for (const auto& outline : done)
        if (outline.size() >= 6)
            for (std::size_t i = 1; i + 1 < outline.size(); ++i)
                out.push_back(std::abs(outline[i + 1] - 2 * outline[i] + outline[i - 1]));
}

double edgeRoughness(const resources::SpriteData& s, Box b) {
    std::vector<std::vector<double>> rows, columns;
    for (int y = b.top; y < b.bottom; ++y)
        rows.push_back(crossings(b.right - b.left, [&](int i) { return goldness(s, b.left + i, y); }));
    for (int x = b.left; x < b.right; ++x)
        columns.push_back(crossings(b.bottom - b.top, [&](int i) { return goldness(s, x, b.top + i); }));
    std::vector<double> d;
    secondDifferences(rows, d);
    secondDifferences(columns, d);
    if (d.empty()) return 0;
    double sum = 0;
    for (double v : d) sum += v;
    return sum / double(d.size());
}

TEST(PictureEdges, TheTrophyShownLargeInTheAdvertsHasSmoothEdges) {
    struct Case {
        const char* picture;
        Box trophy;
    };
    // Measured on these pictures: an enlarged mask gave 0.25 and 0.26, drawing at size 0.17.
    constexpr double kSmooth = 0.2;
    for (const Case& c :
         {Case{"images/house-interstitial", {108, 170, 492, 554}}, Case{"images/advert-3", {340, 8, 560, 228}}}) {
        SCOPED_TRACE(c.picture);
        const resources::Sprite picture = resources::loadSprite(c.picture);
        ASSERT_TRUE(picture);
        ASSERT_LE(c.trophy.right, picture->width);
        ASSERT_LE(c.trophy.bottom, picture->height);
        EXPECT_LT(edgeRoughness(*picture, c.trophy), kSmooth);
    }
}

} // namespace
} // namespace talvine
