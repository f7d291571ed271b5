// A splitting tree over collision triangles in the block's tree format: each
// internal node names the polygon whose plane splits the rest (words D, D+1
// front child, D+2 back child, D+3 and D+4 the front and back leaves' first
// list entries), leaves of at most kLeafPolygons polygons, a polygon that
// straddles or lies in a splitting plane going to both sides. The root is
// the node at word 0.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace zp2test {

struct TreeTriangle {
    std::array<std::array<float, 3>, 3> v;  // in the block's frame
    std::array<float, 3> n;                 // unit, towards the front
};

struct SplittingTree {
    std::vector<uint16_t> words, leaves;
};

class SplittingTreeBuilder {
public:
    static constexpr size_t kLeafPolygons = 8;
    static constexpr size_t kCandidates = 24;
    static constexpr size_t kLargestLeaf = 0x1FF;

    explicit SplittingTreeBuilder(const std::vector<TreeTriangle>& triangles) : t_(triangles) {}

    SplittingTree Build() {
        std::vector<uint32_t> all(t_.size());
        for (uint32_t i = 0; i < all.size(); ++i) all[i] = i;
        out_ = {};
        Node(all);
        return out_;
    }

private:
    enum Side { kFront, kBack, kBoth };

    Side Classify(uint32_t splitter, uint32_t i) const {
        const TreeTriangle& s = t_[splitter];
        bool front = false, back = false;
        for (const auto& p : t_[i].v) {
            float d = 0;
            for (int c = 0; c < 3; ++c) d += s.n[c] * (p[c] - s.v[0][c]);
            front |= d > 0.01f;
            back |= d < -0.01f;
        }
        if (front && !back) return kFront;
        if (back && !front) return kBack;
        return kBoth;
    }

    // The child word for the set, and its first list entry when a leaf.
    std::pair<uint16_t, uint16_t> Child(const std::vector<uint32_t>& set) {
        if (set.empty()) return {0xFE00, 0};
        if (set.size() <= kLeafPolygons) return Leaf(set);
        // A set no plane of its own divides (coplanar floors inside their
        // walls) would only shed its splitter at each level: one leaf.
        if (Best(set).second + 1 >= set.size() && set.size() <= kLargestLeaf) return Leaf(set);
        return {uint16_t(Node(set)), 0};
    }

    std::pair<uint16_t, uint16_t> Leaf(const std::vector<uint32_t>& set) {
        const auto start = uint16_t(out_.leaves.size());
        for (uint32_t i : set) out_.leaves.push_back(uint16_t(i));
        return {uint16_t(0xFE00 + set.size()), start};
    }

    // The splitter with the smallest larger side, and that side's size.
    std::pair<size_t, size_t> Best(const std::vector<uint32_t>& set) const {
        size_t best = 0, bestLarger = SIZE_MAX, bestBoth = SIZE_MAX;
        const size_t step = set.size() > kCandidates ? set.size() / kCandidates : 1;
        for (size_t c = 0; c < set.size(); c += step) {
            size_t front = 0, back = 0, both = 0;
            for (uint32_t i : set) {
                if (i == set[c]) continue;
                switch (Classify(set[c], i)) {
                case kFront: ++front; break;
                case kBack: ++back; break;
                case kBoth: ++both; break;
                }
            }
            const size_t larger = std::max(front, back) + both;
            if (larger < bestLarger || (larger == bestLarger && both < bestBoth)) {
                best = c;
                bestLarger = larger;
                bestBoth = both;
            }
        }
        return {best, bestLarger};
    }

    uint32_t Node(const std::vector<uint32_t>& set) {
        const uint32_t splitter = set[Best(set).first];
        std::vector<uint32_t> front, back;
        for (uint32_t i : set) {
            if (i == splitter) continue;
            const Side side = Classify(splitter, i);
            if (side != kBack) front.push_back(i);
            if (side != kFront) back.push_back(i);
        }
        const auto at = uint32_t(out_.words.size());
        out_.words.resize(at + 5);
        out_.words[at] = uint16_t(splitter);
        const auto f = Child(front);
        const auto b = Child(back);
        out_.words[at + 1] = f.first;
        out_.words[at + 2] = b.first;
        out_.words[at + 3] = f.second;
        out_.words[at + 4] = b.second;
        return at;
    }

    const std::vector<TreeTriangle>& t_;
    SplittingTree out_;
};

}  // namespace zp2test
