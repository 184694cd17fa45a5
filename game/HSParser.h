#pragma once
// The high-score table: the five best results as name and score pairs, best first, kept in the
// text file "score.dat" of the working directory (one "%s %ld\n" line per entry).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class HighScoreParser {
public:
    static constexpr int ENTRIES = 5;
    // Names longer than this (from a file written elsewhere) are cut to it; the name-entry form
    // never makes longer ones.
    static constexpr std::size_t MAX_NAME_LENGTH = 10;
    static constexpr const char* FILE_NAME = "score.dat";
    // Where the bytes of a table that cannot be read as one are kept before it is rebuilt.
    static constexpr const char* DAMAGED_FILE_NAME = "score.dat.bad";
    static constexpr const char* DEFAULT_NAME = "DRALUN";
    static constexpr long DEFAULT_SCORE = 1000;
    // How long, in milliseconds, a call that writes waits for another game's save to end before
    // it goes on without the lock (and logs so): a game must never hang on another. A save made
    // after such a wait only ever replaces the table through a new file: a rewrite in place
    // beside another game's could leave the table cut by the other's.
    static constexpr int LOCK_PATIENCE_MS = 2000;

    HighScoreParser() = default;

    // Reads the table from the file; true when it was read. A missing file is logged and
    // replaced by the default table (written at once), and so is an empty one (nothing but white
    // space), with a line of its own. A file from which not even the first entry can be read is
    // copied byte for byte to DAMAGED_FILE_NAME (replacing an older one) and then replaced the
    // same way, with its own log line. A file that exists but cannot be read (no permission, a
    // folder, a read error), a damaged one that cannot be kept, one that reads as no table and
    // has more than one name (another's file, maybe, given a second name in a shared folder),
    // and a name that leads through a link neither the player nor the folder's owner made, are
    // logged with the reason and left alone: the default table is kept in memory only, and no
    // save replaces the file until a load reads it. The result is then false.
    //
    // Every call that writes holds an exclusive lock on the table's folder, once, for the whole
    // call, so that games sharing the table take turns: each push reloads the table after the
    // last save. A load takes no lock when it reads five whole entries, each ending its line: a
    // save through a new file is whole at every moment, and one made in place is whole to such a
    // reader except while it makes the table longer, when the bytes read end too soon to pass.
    // Any other load (a table cut so, or one that must be written) takes the lock and reads again
    // under it.
    bool loadFromDisk();
    // Five default entries, saved at once.
    void createDefaultData();
    // Writes the table to the file, which keeps its owner, group, permission bits, access ACL
    // and every name it has: through a new file of its own beside it (beside the file a link
    // points to, the link staying), synced before it takes the old one's place, where that new
    // file can be made exactly like the old one; else by rewriting the old one in place. False
    // (and a log line with the reason) when it cannot be written, the table in memory and the
    // file on disk staying as they are. A file that cannot be read, or that the player may not
    // write, is never replaced.
    bool saveToDisk() const;
    // Loads the table, then: does the score beat the fifth entry?
    bool isTopScore(float score);
    // Loads the table, puts the entry in the fifth place, lets it rise above every strictly
    // lower score and saves. The name is kept one word of at most MAX_NAME_LENGTH bytes.
    void pushScore(std::string name, long score);
    // The end of a run's save, made seconds after its isTopScore while another game may have
    // saved: under the one lock of its save, reloads the table and, only when score still beats
    // the fifth entry as isTopScore compares them, pushes (name, stored) as pushScore does.
    // Otherwise writes nothing and logs why. stored: score as the table keeps it.
    void pushTopScore(std::string name, float score, long stored);

    // Entry i (0 best) as last loaded or changed; outside 0..4 an empty name and 0.
    std::string getName(int i) const;
    long getScore(int i) const;

    // What a name becomes in the table: white space and NUL bytes dropped, cut to
    // MAX_NAME_LENGTH bytes; the default name when nothing is left.
    static std::string cleanName(const std::string& name);

private:
    enum class Load : std::uint8_t { Read, NotRead, NeedsTheLock };
    // What a call may do to the file: read it only (no lock held), or write it too, holding the
    // lock or after a wait for it that ran out.
    enum class Access : std::uint8_t { ReadOnly, Write, WriteAfterBusyWait };
    class TableLock;

    // The work of the public calls. Writes only with a write access; a read-only load answers
    // NeedsTheLock when it did not find five whole entries.
    Load load(Access access);
    bool save(Access access) const;
    void fillWithDefaultsAndSave(Access access);
    bool beatsFifth(float score) const;
    void insert(const std::string& name, long score);

    // why: the log line's first part, to which the consequence is added. unsaved: why no save
    // may replace the file until a load reads it.
    void keepDefaultsInMemory(const std::string& why, const std::string& unsaved);
    // The same for a table that exists but could not be read, for the C library's reason.
    void keepUnreadTableAsItIs(const std::string& reason);

    std::array<std::string, ENTRIES> names;
    std::array<long, ENTRIES> scores{};
    // Not empty when the last load found a table it could not read (or keep aside), which a
    // save would destroy: why it is not written.
    std::string notReplaceable;
};
