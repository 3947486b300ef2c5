// SPDX-License-Identifier: MIT
// The texts: see texts.h. Each is here once, in its three forms side by side.
#include "texts.h"

#include <cstddef>

namespace {

// One row of the message table: the message it is for and its texts. The table is read by
// position, not searched, so row i must carry the message whose value is i; wavInOrder checks this
// when the code is built.
struct Entry {
    // Never read by the lookup. It is here only so that wavInOrder can check each row against its
    // position, and so that a reader can see which message each row is for.
    WavMessage message;
    // The kind (Error, Dump or Terminal), then four strings in the order the table writes them:
    // the escaped bytes, their UTF-8 reading, and what a person reads in Japanese and in English.
    // A Terminal entry has both captured forms empty, since it is never captured.
    WavText text;
};

// The Shift_JIS bytes are escapes, each run closed before a plain character;
// the UTF-8 text below them is what they say; then what a person reads, in
// Japanese and in English. (Kept as written: a formatter
// would put each literal on a line of its own.)
// clang-format off
constexpr Entry kMessages[] = {
    {WavMessage::Usage, {WavKind::Error,
     "wav \x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x83\x65\x83\x4c\x83\x58\x83\x67\x82\xc5"
     "\x83\x5f\x83\x93\x83\x76\x82\xb5\x82\xdc\x82\xb7" ".\n"
     "\x88\xf8\x90\x94\x82\xc9" " <" "\x93\xfc\x97\xcd\x83\x74\x83\x40\x83\x43\x83\x8b\x96\xbc" "> "
     "\x82\xf0\x8e\x77\x92\xe8\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2" ".\n"
     "\n"
     "\x97\xe1" " : pelkorn  in.wav\n",
     "wav ファイルをテキストでダンプします.\n"
     "引数に <入力ファイル名> を指定してください.\n"
     "\n"
     "例 : pelkorn  in.wav\n",
     "使用法: pelkorn ファイル.wav\n"
     "WAV ファイルのサンプルを 1 行に 2 つずつテキストでダンプします",
     "usage: pelkorn FILE.wav\n"
     "Dumps the samples of a WAV file as text, two values per line."}},
    {WavMessage::CannotOpen, {WavKind::Error,
     " %s" "\x82\xf0\x83\x49\x81\x5b\x83\x76\x83\x93\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1" ".\n",
     " %sをオープンできません.\n",
     "pelkorn: %s: オープンできません",
     "pelkorn: cannot open '%s'"}},
    {WavMessage::ReadFailed, {WavKind::Error,
     " %d " "\x82\xc5\x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x8e\xb8\x94\x73" ".\n",
     " %d で読み込み失敗.\n",
     "pelkorn: %s: 先頭から %d バイトの位置で読み込みに失敗しました",
     "pelkorn: '%s': read failed at byte %d"}},
    {WavMessage::NotRiff, {WavKind::Error,
     "'RIFF' " "\x83\x74\x83\x48\x81\x5b\x83\x7d\x83\x62\x83\x67\x82\xc5\x82\xc8\x82\xa2" ".\n",
     "'RIFF' フォーマットでない.\n",
     "pelkorn: %s: RIFF ファイルではありません",
     "pelkorn: '%s': not a RIFF file"}},
    {WavMessage::NoWave, {WavKind::Error,
     "'WAVE' " "\x82\xaa\x96\xb3\x82\xa2" ".\n",
     "'WAVE' が無い.\n",
     "pelkorn: %s: WAVE ファイルではありません",
     "pelkorn: '%s': not a WAVE file"}},
    {WavMessage::NoFmt, {WavKind::Error,
     "'fmt ' " "\x83\x60\x83\x83\x83\x93\x83\x4e\x82\xaa\x96\xb3\x82\xa2" ".\n",
     "'fmt ' チャンクが無い.\n",
     "pelkorn: %s: 'data' チャンクの前に 'fmt ' チャンクがありません",
     "pelkorn: '%s': no 'fmt ' chunk before the 'data' chunk"}},
    {WavMessage::NoData, {WavKind::Error,
     "'data' " "\x83\x60\x83\x83\x83\x93\x83\x4e\x82\xaa\x96\xb3\x82\xa2" ".\n",
     "'data' チャンクが無い.\n",
     "pelkorn: %s: 'data' チャンクがありません",
     "pelkorn: '%s': no 'data' chunk"}},
    {WavMessage::OutputIsInput, {WavKind::Error,
     "\x93\xfc\x97\xcd\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xc6\x8f\x6f\x97\xcd\x83\x74\x83\x40"
     "\x83\x43\x83\x8b\x82\xaa\x93\xaf\x82\xb6\x82\xc5\x82\xb7" ".\n",
     "入力ファイルと出力ファイルが同じです.\n",
     "pelkorn: %s: 入力ファイルと出力先が同じです",
     "pelkorn: '%s': input file is output file"}},
    {WavMessage::DumpCannotOpen, {WavKind::Dump,
     "%s " "\x82\xf0\x83\x49\x81\x5b\x83\x76\x83\x93\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1" ".\n",
     "%s をオープンできません.\n",
     "pelkorn: %s: オープンできません",
     "pelkorn: cannot open '%s'"}},
    {WavMessage::DumpFailed, {WavKind::Dump,
     "wavDataWrite" "\x82\xc5\x83\x47\x83\x89\x81\x5b\x94\xad\x90\xb6" ".\n",
     "wavDataWriteでエラー発生.\n",
     "pelkorn: %s: ダンプに失敗しました",
     "pelkorn: '%s'"}},
    {WavMessage::FmtShort, {WavKind::Terminal,
     "", "",  // never captured
     "pelkorn: %s: 'fmt ' チャンクの 16 バイトのフォーマットブロックが途中で終わっています",
     "pelkorn: '%s': the 'fmt ' chunk's 16-byte format block is cut short"}},
    {WavMessage::WidthWords, {WavKind::Terminal,
     "", "",  // never captured
     "pelkorn: %s: 警告: 1 サンプルが %d ビットのため、各行の値はサンプルではなく、データを 16 "
     "ビットずつ区切った値です。先に 16 ビットに変換してください (man pelkorn を参照)",
     "pelkorn: warning: '%s' has %d bits per sample, so the values are 16-bit words of its "
     "data, not samples (convert it to 16 bits; see man pelkorn)"}},
    {WavMessage::WidthBytes, {WavKind::Terminal,
     "", "",  // never captured
     "pelkorn: %s: 警告: 1 サンプルが %d ビットのため、各行の値はサンプルではなく、データを 1 "
     "バイトずつ区切った値です。先に 16 ビットに変換してください (man pelkorn を参照)",
     "pelkorn: warning: '%s' has %d bits per sample, so the values are bytes of its data, "
     "not samples (convert it to 16 bits; see man pelkorn)"}},
    {WavMessage::MuLawBytes, {WavKind::Terminal,
     "", "",  // never captured
     "pelkorn: %s: 警告: μ-law 形式のため、各行の値はサンプルではなく、符号化されたバイトです。"
     "先に 16 ビットの PCM に変換してください (man pelkorn を参照)",
     "pelkorn: warning: '%s' holds mu-law data, so the values are its coded bytes, not samples "
     "(convert it to 16-bit PCM; see man pelkorn)"}},
    {WavMessage::ALawBytes, {WavKind::Terminal,
     "", "",  // never captured
     "pelkorn: %s: 警告: A-law 形式のため、各行の値はサンプルではなく、符号化されたバイトです。"
     "先に 16 ビットの PCM に変換してください (man pelkorn を参照)",
     "pelkorn: warning: '%s' holds A-law data, so the values are its coded bytes, not samples "
     "(convert it to 16-bit PCM; see man pelkorn)"}},
    {WavMessage::CodedBytes, {WavKind::Terminal,
     "", "",  // never captured
     "pelkorn: %s: 警告: PCM 以外の形式のため、各行の値はサンプルではなく、符号化されたバイトです。"
     "先に 16 ビットの PCM に変換してください (man pelkorn を参照)",
     "pelkorn: warning: '%s' holds non-PCM data, so the values are its coded bytes, not samples "
     "(convert it to 16-bit PCM; see man pelkorn)"}},
};
// clang-format on

struct ReasonEntry {
    // Like Entry's message, this is used only for wavInOrder's check. The lookup goes by position,
    // so a row placed wrongly would give another reason's words.
    WavReason reason;
    // Three strings: the escaped bytes, their UTF-8 reading and the English. DataPlaceholder alone
    // sets a fourth member, to true; the others leave it at its default. %done and %total are
    // named marks, not printf conversions. They stand for WavWhy's done and total, and something
    // other than this table fills them in.
    WavWords words;
};

// The reasons, said to a person only, after the message, in the same three
// forms. The tool's own words start in lower case; those that are the C
// library's own, as it words them.
// clang-format off
constexpr ReasonEntry kReasons[] = {
    {WavReason::None, {"", "", ""}},
    {WavReason::NoSuchFile, {
     "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9"
     "\x82\xf1",
     "ファイルが見つかりません",
     "No such file or directory"}},
    {WavReason::NotADirectory, {
     "\x83\x70\x83\x58\x82\xcc\x88\xea\x95\x94\x82\xaa\x83\x66\x83\x42\x83\x8c\x83\x4e\x83\x67\x83\x8a"
     "\x82\xc5\x82\xcd\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1",
     "パスの一部がディレクトリではありません",
     "Not a directory"}},
    {WavReason::Permission, {
     "\x83\x41\x83\x4e\x83\x5a\x83\x58\x8c\xa0\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1",
     "アクセス権がありません",
     "Permission denied"}},
    {WavReason::Directory, {
     "\x83\x66\x83\x42\x83\x8c\x83\x4e\x83\x67\x83\x8a\x82\xc5\x82\xb7",
     "ディレクトリです",
     "Is a directory"}},
    {WavReason::Folder, {
     "\x83\x74\x83\x48\x83\x8b\x83\x5f\x81\x5b\x82\xc5\x82\xb7",
     "フォルダーです",
     "is a folder"}},
    {WavReason::NotRegular, {
     "\x92\xca\x8f\xed\x82\xcc\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xc5\x82\xcd\x82\xa0\x82\xe8"
     "\x82\xdc\x82\xb9\x82\xf1",
     "通常のファイルではありません",
     "not a regular file"}},
    {WavReason::NameTooLong, {
     "\x83\x74\x83\x40\x83\x43\x83\x8b\x96\xbc\x82\xaa\x92\xb7\x82\xb7\x82\xac\x82\xdc\x82\xb7",
     "ファイル名が長すぎます",
     "File name too long"}},
    {WavReason::TooManyLinks, {
     "\x83\x56\x83\x93\x83\x7b\x83\x8a\x83\x62\x83\x4e\x83\x8a\x83\x93\x83\x4e\x82\xcc\x8a\x4b"
     "\x91\x77\x82\xaa\x90\x5b\x82\xb7\x82\xac\x82\xdc\x82\xb7",
     "シンボリックリンクの階層が深すぎます",
     "Too many levels of symbolic links"}},
    {WavReason::InUse, {
     "\x82\xd9\x82\xa9\x82\xcc\x83\x76\x83\x8d\x83\x5a\x83\x58\x82\xaa\x8e\x67\x97\x70\x92\x86"
     "\x82\xc5\x82\xb7",
     "ほかのプロセスが使用中です",
     "in use by another process"}},
    {WavReason::Replaced, {
     "\x83\x77\x83\x62\x83\x5f\x81\x5b\x82\xf0\x93\xc7\x82\xf1\x82\xbe\x8c\xe3\x82\xc9\x95\xca"
     "\x82\xcc\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xc9\x92\x75\x82\xab\x8a\xb7\x82\xa6\x82\xe7"
     "\x82\xea\x82\xdc\x82\xb5\x82\xbd",
     "ヘッダーを読んだ後に別のファイルに置き換えられました",
     "replaced by another file since its header was read"}},
    {WavReason::Io, {
     "I/O " "\x83\x47\x83\x89\x81\x5b\x82\xaa\x94\xad\x90\xb6\x82\xb5\x82\xdc\x82\xb5\x82\xbd",
     "I/O エラーが発生しました",
     "Input/output error"}},
    {WavReason::DiskFull, {
     "\x83\x66\x83\x42\x83\x58\x83\x4e\x82\xc9\x8b\xf3\x82\xab\x82\xaa\x82\xa0\x82\xe8\x82\xdc"
     "\x82\xb9\x82\xf1",
     "ディスクに空きがありません",
     "No space left on device"}},
    {WavReason::FileTooLarge, {
     "\x83\x74\x83\x40\x83\x43\x83\x8b\x83\x54\x83\x43\x83\x59\x82\xcc\x8f\xe3\x8c\xc0\x82\xf0"
     "\x92\xb4\x82\xa6\x82\xdc\x82\xb5\x82\xbd",
     "ファイルサイズの上限を超えました",
     "File too large"}},
    {WavReason::Quota, {
     "\x83\x66\x83\x42\x83\x58\x83\x4e\x83\x4e\x83\x48\x81\x5b\x83\x5e\x82\xf0\x92\xb4\x82\xa6"
     "\x82\xdc\x82\xb5\x82\xbd",
     "ディスククォータを超えました",
     "Disk quota exceeded"}},
    {WavReason::OutputClosed, {
     "\x8f\x6f\x97\xcd\x90\xe6\x82\xaa\x95\xc2\x82\xb6\x82\xc4\x82\xa2\x82\xe9\x82\xa9\x81\x41"
     "\x8f\x91\x82\xab\x8d\x9e\x82\xdd\x97\x70\x82\xc9\x8a\x4a\x82\xa9\x82\xea\x82\xc4\x82\xa2"
     "\x82\xdc\x82\xb9\x82\xf1",
     "出力先が閉じているか、書き込み用に開かれていません",
     "it is closed or not open for writing"}},
    {WavReason::NoMemory, {
     "\x83\x81\x83\x82\x83\x8a\x82\xaa\x91\xab\x82\xe8\x82\xdc\x82\xb9\x82\xf1",
     "メモリが足りません",
     "out of memory"}},
    {WavReason::DataShort, {
     "\x83\x66\x81\x5b\x83\x5e\x82\xaa\x93\x72\x92\x86\x82\xc5\x8f\x49\x82\xed\x82\xc1\x82\xc4"
     "\x82\xa2\x82\xe9\x82\xbd\x82\xdf\x81\x41" "%total " "\x8d\x73\x82\xcc\x82\xa4\x82\xbf" " %done "
     "\x8d\x73\x82\xbe\x82\xaf\x8f\x6f\x97\xcd\x82\xb5\x82\xdc\x82\xb5\x82\xbd",
     "データが途中で終わっているため、%total 行のうち %done 行だけ出力しました",
     "the data ends early: %done of %total lines written"}},
    {WavReason::DataShortUnread, {
     "\x83\x66\x81\x5b\x83\x5e\x82\xaa\x93\x72\x92\x86\x82\xc5\x8f\x49\x82\xed\x82\xc1\x82\xc4"
     "\x82\xa2\x82\xe9\x82\xbd\x82\xdf\x81\x41\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xc9\x82\xcd"
     " %total " "\x8d\x73\x82\xcc\x82\xa4\x82\xbf" " %done "
     "\x8d\x73\x95\xaa\x82\xb5\x82\xa9\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1",
     "データが途中で終わっているため、ファイルには %total 行のうち %done 行分しかありません",
     "the data ends early: %done of %total lines in the file"}},
    {WavReason::DataPlaceholder, {
     "\x83\x77\x83\x62\x83\x5f\x81\x5b\x82\xcc\x83\x66\x81\x5b\x83\x5e\x83\x54\x83\x43\x83\x59"
     " %total " "\x82\xcd\x83\x58\x83\x67\x83\x8a\x81\x5b\x83\x7e\x83\x93\x83\x4f\x97\x70\x82\xcc"
     "\x89\xbc\x82\xcc\x92\x6c\x82\xc5\x81\x41\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xc9\x82\xa0"
     "\x82\xe9" " %done " "\x8d\x73\x82\xcd\x82\xb7\x82\xd7\x82\xc4\x8f\x6f\x97\xcd\x82\xb5\x82\xdc"
     "\x82\xb5\x82\xbd",
     "ヘッダーのデータサイズ %total はストリーミング用の仮の値で、ファイルにある %done 行はすべて"
     "出力しました",
     "the header's data size %total is a streaming placeholder; all %done lines in the file were "
     "written",
     true}},  // alone: it says the whole outcome
    {WavReason::HeaderShort, {
     "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xaa\x92\x5a\x82\xb7\x82\xac\x82\xc4" " 12 "
     "\x83\x6f\x83\x43\x83\x67\x82\xcc" " RIFF " "\x83\x77\x83\x62\x83\x5f\x81\x5b\x82\xaa\x8e\xfb"
     "\x82\xdc\x82\xe8\x82\xdc\x82\xb9\x82\xf1",
     "ファイルが短すぎて 12 バイトの RIFF ヘッダーが収まりません",
     "the file is too short for the 12-byte RIFF header"}},
    {WavReason::NoOptions, {
     "pelkorn "
     "\x82\xc9\x83\x49\x83\x76\x83\x56\x83\x87\x83\x93\x82\xcd\x82\xc8\x82\xad\x81\x41\x88\xf8"
     "\x90\x94\x82\xc8\x82\xb5\x82\xc5\x8e\xc0\x8d\x73\x82\xb7\x82\xe9\x82\xc6\x8e\x67\x82\xa2"
     "\x95\xfb\x82\xf0\x95\x5c\x8e\xa6\x82\xb5\x82\xdc\x82\xb7",
     "pelkorn にオプションはなく、引数なしで実行すると使い方を表示します",
     "pelkorn takes no options; run it with no argument for its usage"}},
    {WavReason::NotStandardInput, {
     "'-' "
     "\x82\xcd\x95\x57\x8f\x80\x93\xfc\x97\xcd\x82\xc5\x82\xcd\x82\xc8\x82\xad\x83\x74\x83\x40"
     "\x83\x43\x83\x8b\x96\xbc\x82\xc6\x82\xb5\x82\xc4\x88\xb5\x82\xa2\x82\xdc\x82\xb7\x81\x42"
     "\x83\x8a\x83\x5f\x83\x43\x83\x8c\x83\x4e\x83\x67\x82\xb5\x82\xbd\x93\xfc\x97\xcd\x82\xcd"
     " /dev/stdin " "\x82\xc5\x8e\x77\x92\xe8\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2",
     "'-' は標準入力ではなくファイル名として扱います。リダイレクトした入力は /dev/stdin "
     "で指定してください",
     "pelkorn takes '-' as a file name, not as standard input; to read a redirected file, use "
     "/dev/stdin"}},
    {WavReason::System, {"%s", "%s", "%s"}},
};

// Put before the reason where the output failed.
constexpr WavWords kOutputFailed = {
    "\x8f\x6f\x97\xcd\x82\xc9\x8f\x91\x82\xab\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1" ": %s",
    "出力に書き込めません: %s",
    "cannot write the output: %s"};
// clang-format on

constexpr bool wavInOrder()
{
    // Each message row must sit at its enumerator's value. For example, a NotRiff row (3) moved to
    // position 4 fails here, because 3 != 4. Without this check,
    // wavMessageText(WavMessage::NoWave) would return the text that says the file is not RIFF.
    for (std::size_t i = 0; i < std::size(kMessages); ++i)
        if (static_cast<std::size_t>(kMessages[i].message) != i)
            return false;
    // The same check for the reasons. None sits at 0 with empty words, and System is last, as
    // reason.h says. If a new reason were inserted mid-enum without a row, every later row would
    // be one off and would fail here.
    for (std::size_t i = 0; i < std::size(kReasons); ++i)
        if (static_cast<std::size_t>(kReasons[i].reason) != i)
            return false;
    // Position checks alone miss rows lacking at the end: if the last enumerators had no rows,
    // every row present would still match its index. Tying the counts to CodedBytes + 1 (16 rows)
    // and System + 1 (24 rows) catches that. This check holds only while those two are the last
    // enumerators, so a message or reason added after them must also be named here.
    return std::size(kMessages) == static_cast<std::size_t>(WavMessage::CodedBytes) + 1 &&
           std::size(kReasons) == static_cast<std::size_t>(WavReason::System) + 1;
}
// Evaluated at compile time, so a table out of step with its enumeration stops the build. Without
// it, the program would show the wrong text at run time.
static_assert(wavInOrder(), "one entry per message and per reason, in the enumerations' order");

}  // namespace

// A direct index with no search and no bounds check. The argument must be one of WavMessage's
// enumerators; a value cast from an integer outside them would read past kMessages.
WavText wavMessageText(WavMessage message)
{
    // The enumerator's underlying value is the row number, which the static_assert above holds
    // true.
    return kMessages[static_cast<std::size_t>(message)].text;
}

// Indexed the same way as wavMessageText, with the same precondition. WavReason::None gives three
// empty strings. WavReason::System gives "%s" in every form, so the caller puts the system's own
// text for WavWhy's error in its place.
WavWords wavReasonWords(WavReason reason)
{
    // For example, WavReason::DataShort is 17, the eighteenth row. Its English form still holds
    // %done and %total for the caller to fill in.
    return kReasons[static_cast<std::size_t>(reason)].words;
}

// The words that go before a reason when WavWhy's output is set. Its %s receives the reason's
// words, already filled in, in the same form (escaped, UTF-8 or English). With Permission, the
// English comes to "cannot write the output: Permission denied".
WavWords wavOutputFailedWords()
{
    // A single constant, because the prefix is the same whatever the reason. It sits apart from
    // kReasons, since it is no reason of its own and has no enumerator to index by.
    return kOutputFailed;
}
