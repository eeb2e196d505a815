#pragma once
// How long each piece already synthesized sounded, in samples: the same text with the same
// attributes and voice gives the same sound, so a voice that plays nothing aloud (muted, or on
// a clock faster than real time) takes a piece's length from here instead of synthesizing it
// again, and its clock still runs for exactly the sound's length. Bounded: the pieces used
// longest ago make room, at most kMaxPieces of them and kMaxCharacters of their text in all.

#include "speech/utterance.h"

#include <QtGlobal>

#include <cstddef>
#include <list>
#include <optional>
#include <unordered_map>
#include <utility>

namespace speech {

class SoundLengths {
public:
    static constexpr std::size_t kMaxPieces = 256;
    static constexpr qsizetype kMaxCharacters = 64 * 1024;

    // The piece's length in samples, if known; it becomes the one used last.
    std::optional<qint64> find(const Piece& piece);
    // A piece synthesized whole. A piece longer than the whole bound is not kept.
    void remember(const Piece& piece, qint64 samples);
    void clear();

    std::size_t size() const;
    qsizetype characters() const;

private:
    struct Hash {
        std::size_t operator()(const Piece& piece) const;
    };
    using Entries = std::list<std::pair<Piece, qint64>>;

    Entries m_entries; // the one used last first
    std::unordered_map<Piece, Entries::iterator, Hash> m_index;
    qsizetype m_characters = 0;
};

} // namespace speech
