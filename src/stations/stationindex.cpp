/*
 * Keeps an open-addressing hash table of 1-based row numbers keyed by each station's case-folded
 * name, probing linearly from the hash's home slot. added inserts in place while the table stays
 * under half full; otherwise it rebuilds the table at twice the size or more, and rebuild refills
 * it from every row. Each slot also caches where its row's texts lived, so the prefetch calls can
 * start memory reads before a lookup. textsMoved keeps that pointer current.
 */
#include "stations/stationindex.h"

#include "stations/namefold.h"

namespace kepaprs {

// Walks the index from the name's home slot to the first empty one; the first slot that
// `match` accepts, or none.
template <typename Match> const StationIndex::Slot *StationIndex::probe(std::uint32_t hash, Match match) const
{
    if (m_slots.empty())
        return nullptr;
    const std::size_t mask = m_slots.size() - 1;
    // The mask works only because the size is a power of two. The loop ends because at most half
    // the slots are used, so an empty slot (row 0) is always reached.
    for (std::size_t i = hash & mask; m_slots[i].row != 0; i = (i + 1) & mask) {
        if (match(m_slots[i]))
            return &m_slots[i];
    }
    return nullptr;
}

std::int32_t StationIndex::find(std::string_view name) const
{
    const std::uint32_t hash = FoldedHash(name);
    const Slot *slot =
        probe(hash, [&](const Slot &s) { return s.hash == hash && EqualFolded(row(s.row).name, name); });
    return slot != nullptr ? slot->row : 0;
}

void StationIndex::prefetchName(std::string_view name) const
{
    if (!m_slots.empty())
        __builtin_prefetch(&m_slots[FoldedHash(name) & (m_slots.size() - 1)]);
}

void StationIndex::prefetchNamedRow(std::string_view name) const
{
    // The name itself is not compared: that would wait for the row this is meant to fetch.
    const std::uint32_t hash = FoldedHash(name);
    // A hash-only match may pick another station with the same hash; that only prefetches the
    // wrong row.
    const Slot *slot = probe(hash, [hash](const Slot &s) { return s.hash == hash; });
    if (slot == nullptr)
        return;
    const auto *bytes = reinterpret_cast<const char *>(&row(slot->row));
    // Issues one prefetch per 64 bytes of the row, marked for writing (second argument 1).
    for (std::size_t at = 0; at < sizeof(StationRow); at += 64)
        __builtin_prefetch(bytes + at, 1);
    // A stale address only wastes the prefetch: prefetching never faults.
    for (int at = 0; at < 320; at += 64)
        __builtin_prefetch(slot->texts + at, 1);
}

void StationIndex::textsMoved(std::int32_t number)
{
    const Slot *slot =
        probe(FoldedHash(row(number).name), [number](const Slot &s) { return s.row == number; });
    if (slot != nullptr)
        const_cast<Slot *>(slot)->texts = row(number).texts();
}

void StationIndex::added(std::int32_t number)
{
    // Example: with 16 slots, row 7 gives 16, which is not above 16, so it is inserted. Row 8
    // gives 18 and forces a rebuild to 32 slots, so the table never passes half full.
    if ((static_cast<std::size_t>(number) + 1) * 2 > m_slots.size())
        rebuild();
    else
        insert(number);
}

void StationIndex::insert(std::int32_t number)
{
    const std::uint32_t hash = FoldedHash(row(number).name);
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = hash & mask;
    while (m_slots[i].row != 0)
        i = (i + 1) & mask;
    m_slots[i] = {hash, number, row(number).texts()};
}

void StationIndex::rebuild()
{
    // With no rows the slot vector is emptied, and probe then answers none at once.
    if (m_rows.empty()) {
        m_slots.clear();
        return;
    }
    std::size_t size = 16;
    while (size < (m_rows.size() + 1) * 2)
        size *= 2;
    m_slots.assign(size, Slot{});
    for (std::size_t number = 1; number <= m_rows.size(); ++number)
        insert(static_cast<std::int32_t>(number));
}

} // namespace kepaprs
