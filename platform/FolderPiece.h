#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace folvex {

// What the walk keeps of a folder beside its lines for the folders below
// it (its name, the ignore rules in force there): the walk's own record,
// opaque here.
struct FolderTrail;

// The lines a walk makes of one folder where the folder is read
// (FolderSource::SetFolderWork), so that the walk's own thread only puts
// them in order: every listed entry's whole line in walk order, as the
// output holds it, and where the lines of the folders among them are, which
// the walk may go below. A plain record without virtual functions: it is
// freed while a walk that ran out of descriptors unwinds, and the
// sanitizers' type checks of polymorphic objects need descriptors of their
// own.
struct FolderPiece {
    struct Folder {
        std::size_t begin;  // where its line is in `bytes`
        std::size_t end;
        std::size_t index;  // its entry's index in the enumeration
        std::size_t files;  // the file lines between it and the folder line before it
    };
    std::string bytes;
    std::vector<Folder> folders;
    std::size_t lines = 0;
    std::size_t files = 0;
    // The index of the last listed entry (npos when none is): the entries
    // of a folder below it get a spacer in this column.
    std::size_t lastIndex = std::string::npos;
    // The piece of the folder this one lies in (null for a listed folder),
    // whether this folder is the last listed entry there, and the depth of
    // this folder's entries: together they give the prefix groups.
    const FolderPiece* parent = nullptr;
    bool lastInParent = false;
    int depth = 0;
    // Whether each line carries its prefix groups. Deeper down they do
    // not, as a folder's lines would then grow with its depth and the walk
    // holds every folder on its path: the walk puts the prefix where
    // prefixAt says, in front of the byte at each of those places (every
    // line's first, for the text list).
    bool prefixed = true;
    std::vector<std::size_t> prefixAt;
    // A large folder's lines are not made where it is read: the walk makes
    // them in chunks while it writes the ones before. Such a piece holds no
    // bytes, folders or prefix places, only lastIndex, and the counts where
    // the walk has a file limit.
    bool chunked = false;
    // Null when the walk keeps nothing of the folder but its lines.
    std::shared_ptr<const FolderTrail> trail;
    // The entries whose text shows their status as not known, as the host
    // could not read it (they had not gone): their index, where their text
    // begins in `bytes`, and the errno value; in walk order, for the walk to
    // tell as it puts their text.
    struct Unread {
        std::size_t index;
        std::size_t at;
        int osError;
    };
    std::vector<Unread> unread;

    // Memory held, for a read-ahead's budget.
    std::size_t Bytes() const {
        return sizeof *this + bytes.capacity() + folders.capacity() * sizeof(Folder) +
               prefixAt.capacity() * sizeof(std::size_t) + unread.capacity() * sizeof(Unread);
    }
};

}  // namespace folvex
