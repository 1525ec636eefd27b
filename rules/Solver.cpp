#include "rules/Solver.h"

#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace talvine::board {

namespace {

using Mask = Position::Mask;
constexpr int Cells = Position::Cells;
constexpr std::uint64_t LongSearch = 200'000; // nodes after which the table asks for large pages
constexpr std::uint64_t StopCheck = 0xFFF;    // the stop flag is read once every 4096 nodes

// Scores a position can take at all, for the table's 6-bit fields (0 there means "no bound").
constexpr int LowestScore = -(Cells / 2);
int field(int score) {
    return score - LowestScore + 1;
}
int scoreOf(Mask f) {
    return int(f) + LowestScore - 1;
}

} // namespace

// Two-way buckets of 64-bit entries. The 49-bit key is mixed by a multiplication that can be undone (an odd
// factor modulo 2^49): the high bits of the product pick the bucket and the low ones are stored, so an entry
// still names one position exactly and leaves room for the moves played and the lower and upper bound as
// 6-bit fields (0: no bound). The first way keeps the entry nearer the start of the game (the costlier one to
// find again), the second takes the newest. Zeroed memory is an empty table.
class Solver::Table {
public:
    struct Bounds {
        int lower;
        int upper;
    };

    explicit Table(int bits) : bits_(bits), size_(std::size_t{1} << bits) { allocate(); }
    ~Table() { release(); }
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    void clear() {
        release();
        allocate();
    }

    // Narrows bounds (passed in as the widest) to what is stored for the key.
    void get(Mask key, Bounds& bounds) const {
        const Mask h = mix(key);
        const Mask tag = h & tagMask();
        const std::size_t i = std::size_t(h >> (KeyBits - bits_));
        for (std::size_t w = 0; w < 2; ++w) {
            const Mask e = entries_[i ^ w];
            if ((e >> InfoBits) != tag || (e & 0xFFF) == 0) continue;
            if (e & 0x3F) bounds.lower = scoreOf(e & 0x3F);
            if ((e >> 6) & 0x3F) bounds.upper = scoreOf((e >> 6) & 0x3F);
            return;
        }
    }

    // Starts loading the bucket of key, so a later get or put finds it in the cache.
    void prefetch(Mask key) const { __builtin_prefetch(&entries_[std::size_t(mix(key) >> (KeyBits - bits_))]); }

    // Records a lower bound, an upper bound or both (0 fields for what is not known).
    void put(Mask key, int moves, Mask lowerField, Mask upperField) {
        const Mask h = mix(key);
        const Mask tag = h & tagMask();
        const std::size_t i = std::size_t(h >> (KeyBits - bits_));
        Mask& first = entries_[i];
        Mask& second = entries_[i ^ 1];
        for (Mask* slot : {&first, &second}) {
            const Mask e = *slot;
            if ((e >> InfoBits) != tag || (e & 0xFFF) == 0) continue;
            // Merge with what is known, keeping the tighter bound of each kind.
            Mask lower = e & 0x3F;
            Mask upper = (e >> 6) & 0x3F;
            if (lowerField > lower) lower = lowerField;
            if (upperField && (!upper || upperField < upper)) upper = upperField;
            *slot = (e & ~Mask(0xFFF)) | (upper << 6) | lower;
            return;
        }
        const Mask entry = (tag << InfoBits) | (Mask(moves) << 12) | (upperField << 6) | lowerField;
        if (first == 0 || Mask(moves) <= ((first >> 12) & 0x3F)) {
            second = first;
            first = entry;
        } else {
            second = entry;
        }
    }

private:
    static constexpr int KeyBits = 49;
    static constexpr int InfoBits = 18; // bounds 12, moves played 6
    static constexpr Mask KeyMask = (Mask{1} << KeyBits) - 1;
    static Mask mix(Mask key) { return (key * 0x9E3779B97F4A7C15ULL) & KeyMask; }
    Mask tagMask() const { return (Mask{1} << (KeyBits - bits_)) - 1; }

    // Anonymous pages come zeroed, so a short search clears only the pages it touches.
    void allocate() {
        huge_ = false;
#if defined(__linux__)
        void* memory = mmap(nullptr, bytes(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) throw std::bad_alloc();
        entries_ = static_cast<Mask*>(memory);
#else
        entries_ = static_cast<Mask*>(std::calloc(size_, sizeof(Mask)));
        if (!entries_) throw std::bad_alloc();
#endif
    }
    void release() {
#if defined(__linux__)
        if (entries_) munmap(entries_, bytes());
#else
        std::free(entries_);
#endif
        entries_ = nullptr;
    }
    std::size_t bytes() const {
        return size_ * sizeof(Mask);
    }

public:
    // Once a search is long, large pages spare it most of its address-translation misses (a page of 2 MiB is
    // cleared at its first touch, which a short search would not repay).
    void preferLargePages() {
        if (huge_) return;
        huge_ = true;
#if defined(__linux__)
        madvise(entries_, bytes(), MADV_HUGEPAGE);
#endif
    }

private:
    int bits_;
    std::size_t size_;
    Mask* entries_ = nullptr;
    bool huge_ = false;
};

Solver::Solver(int tableBits)
    : table_(std::make_unique<Table>(tableBits < 10 ? 10 : (tableBits > 30 ? 30 : tableBits))) {}

Solver::~Solver() = default;

void Solver::reset() {
    table_->clear();
    nodes_ = 0;
}

// Negamax on [alpha, beta] for a position whose side to move cannot win at once. The result r is the score
// when alpha < r < beta, an upper bound of it when r <= alpha and a lower bound when r >= beta.
int Solver::negamax(const Position& p, int alpha, int beta) {
    if ((++nodes_ & StopCheck) == 0 && stop_ && stop_->load(std::memory_order_relaxed)) throw Stopped{};
    const Mask next = p.nonLosingMoves();
    if (next == 0) return -(Cells - p.moves()) / 2; // every move lets the opponent win next
    if (p.moves() >= Cells - 2) return 0;           // no move left that could complete four

    // Neither side wins before its next stones: the score is within these limits.
    const int lowest = -(Cells - 2 - p.moves()) / 2;
    if (alpha < lowest) {
        alpha = lowest;
        if (alpha >= beta) return alpha;
    }
    const int highest = (Cells - 1 - p.moves()) / 2;
    if (beta > highest) {
        beta = highest;
        if (alpha >= beta) return beta;
    }

    const Mask key = p.key();
    const Mask mirror = p.mirrorKey();
    const Mask stored = key < mirror ? key : mirror;
    Table::Bounds known{lowest, highest};
    table_->get(stored, known);
    if (known.lower > alpha) {
        alpha = known.lower;
        if (alpha >= beta) return alpha;
    }
    if (known.upper < beta) {
        beta = known.upper;
        if (alpha >= beta) return beta;
    }
    // Moves by the winning cells they create, stable on the centre-first column order.
    Mask moves[Position::Width];
    int scores[Position::Width];
    int n = 0;
    for (const int column : ColumnOrder) {
        const Mask move = next & Position::columnMask(column);
        if (!move) continue;
        const int score = p.moveScore(move);
        int at = n++;
        for (; at > 0 && scores[at - 1] < score; --at) {
            moves[at] = moves[at - 1];
            scores[at] = scores[at - 1];
        }
        moves[at] = move;
        scores[at] = score;
    }

    // The children's buckets load while the first children are searched.
    for (int i = 0; i < n; ++i) {
        Position child = p;
        child.playMove(moves[i]);
        const Mask childKey = child.key();
        const Mask childMirror = child.mirrorKey();
        table_->prefetch(childKey < childMirror ? childKey : childMirror);
    }

    const int alphaIn = alpha;
    for (int i = 0; i < n; ++i) {
        Position child = p;
        child.playMove(moves[i]);
        const int score = -negamax(child, -beta, -alpha);
        if (score >= beta) {
            table_->put(stored, p.moves(), Mask(field(score)), 0);
            return score;
        }
        if (score > alpha) alpha = score;
    }
    if (alpha > alphaIn)
        table_->put(stored, p.moves(), Mask(field(alpha)), Mask(field(alpha)));
    else
        table_->put(stored, p.moves(), 0, Mask(field(alpha)));
    return alpha;
}

int Solver::solve(const Position& p) {
    if (p.moves() >= Cells) return 0;
    if (p.canWinNext()) return (Cells + 1 - p.moves()) / 2;
    int lo = -(Cells - p.moves()) / 2;
    int hi = (Cells + 1 - p.moves()) / 2;
    while (lo < hi) {
        // Probe near the ends first while the range is wide: a short win or loss has a shallow tree.
        int probe = lo + (hi - lo) / 2;
        if (probe <= 0 && lo / 2 < probe)
            probe = lo / 2;
        else if (probe >= 0 && hi / 2 > probe)
            probe = hi / 2;
        const int r = negamax(p, probe, probe + 1);
        if (nodes_ > LongSearch) table_->preferLargePages();
        if (r <= probe)
            hi = r;
        else
            lo = r;
    }
    return lo;
}

std::array<std::optional<int>, Position::Width> Solver::analyse(const Position& p) {
    std::array<std::optional<int>, Position::Width> scores{};
    for (int column = 0; column < Position::Width; ++column) {
        if (!p.canPlay(column)) continue;
        if (p.isWinningMove(column)) {
            scores[column] = (Cells + 1 - p.moves()) / 2;
            continue;
        }
        Position child = p;
        child.play(column);
        scores[column] = -solve(child);
    }
    return scores;
}

Solver::Move Solver::bestMove(const Position& p) {
    if (p.moves() >= Cells) return {-1, 0};
    for (const int column : ColumnOrder)
        if (p.canPlay(column) && p.isWinningMove(column)) return {column, (Cells + 1 - p.moves()) / 2};
    const int target = solve(p);
    for (const int column : ColumnOrder) {
        if (!p.canPlay(column)) continue;
        Position child = p;
        child.play(column);
        bool reaches = false;
        if (child.moves() >= Cells)
            reaches = target <= 0;
        else if (child.canWinNext())
            reaches = -((Cells + 1 - child.moves()) / 2) >= target;
        else
            reaches = negamax(child, -target, -target + 1) <= -target; // the opponent gets at most -target
        if (reaches) return {column, target};
    }
    // Not reached when the table is sound; a full analysis settles it all the same.
    const auto scores = analyse(p);
    Move best{-1, 0};
    for (const int column : ColumnOrder)
        if (scores[column] && (best.column < 0 || *scores[column] > best.score)) best = {column, *scores[column]};
    return best;
}

} // namespace talvine::board
