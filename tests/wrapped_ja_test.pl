#!/usr/bin/perl
# SPDX-License-Identifier: MIT
# wrapped_ja_test.pl [--manual] FILE...: checks Japanese plain text wrapped
# into lines, as Notepad or man shows it: no line of a paragraph starts with
# hiragana that belong to the line before, such as a particle (a line that
# begins 「が入力ファイル」 or 「を表示したり」) or a verb's ending; a line may
# start with hiragana only where the line before ends a clause (、。」 and the
# like), but a particle after closing brackets (「--help」 / のような) belongs to
# them too. Nor does a line start with 以上, 以外, 以下 or 未満, which bind to the
# word before them (2 つ / 以上, それ / 以外), but after the end of a clause
# (、。). No demonstrative is parted from the kanji noun it modifies
# (その / 間; not などの / 端末, where どの ends another word). No katakana word
# is split (ファイ/ル), and no number is parted from
# its counter or unit (1 / 行, 2 / 番目), nor the unit from the word after it
# (2 GiB / 弱, 16 ビット / PCM: a katakana word after a number is taken for a
# counter), and no Latin word from the
# noun it forms a compound with (WAV / ファイル) or from the Japanese that
# follows it at all (TCP / 接続, ASCII / 以外, Windows / 7). A Markdown FILE
# (.md) is checked as the build wraps it for Notepad (tools/wrap-ja.pl).
use strict;
use warnings;
use utf8;
use FindBin;
use lib "$FindBin::Bin/../tools";
use JapaneseText qw(hiragana katakana unitAfterNumber compound);
use open qw(:std :encoding(UTF-8));

my $failures = 0;
# --manual: the files are manual pages as man renders them, where a line
# indented otherwise than the one before starts a paragraph of its own (the
# tag of a list, and its text).
my $manual = @ARGV && $ARGV[0] eq '--manual' ? shift @ARGV : '';
for my $file (@ARGV) {
    my $text = $file;
    if ($file =~ /\.md$/) {
        $text = "wrapped-" . ($file =~ s{.*/}{}r) . ".txt";
        system($^X, "$FindBin::Bin/../tools/wrap-ja.pl", $file, $text) == 0 or die "$file: wrap-ja.pl failed\n";
    }
    open(my $in, '<', $text) or die "$text: $!\n";
    my @lines = map { s/\r?\n\z//r } <$in>;
    close $in;
    $lines[0] =~ s/^\x{FEFF}// if @lines;
    for my $i (1 .. $#lines) {
        my ($first) = $lines[$i] =~ /^\s*(\S)/;
        my ($last) = $lines[$i - 1] =~ /(\S)\s*$/;
        next if $manual && ($lines[$i] =~ /^(\s*)/)[0] ne ($lines[$i - 1] =~ /^(\s*)/)[0];
        next unless defined $first && defined $last;
        my $start = $lines[$i] =~ s/^\s+//r;
        my $why;
        if ($last =~ /[」』）］】〕)\]]/ && $first =~ /[をがにでとはもへのや]/) {
            $why = 'a particle is parted from the brackets before it';
        } elsif (hiragana($first) && $last !~ /[、。，．：；！？」』）］】〕…:;!?)\]]/) {
            $why = 'a line starts with what belongs to the line before';
        } elsif (katakana($last) && katakana($first)) {
            $why = 'a katakana word is split';
        } elsif ($start =~ /^(?:以上|以外|以下|未満)/ && $last !~ /[、。，．：；！？:;!?]/) {
            $why = 'a line starts with a word that binds to the one before it';
        } elsif ($lines[$i - 1] =~ /(?:^|[^ぁ-ゖ]|[をがにでとはもへのや])[こそあど]の\s*$/ && $first =~ /\p{sc=Han}/) {
            $why = 'a demonstrative is parted from its noun';
        } elsif ($lines[$i - 1] =~ /\d\s*$/ && unitAfterNumber($start)) {
            $why = 'a number is parted from its unit';
        } elsif ($lines[$i - 1] =~ /\d\s*(?:[ァ-ヺー]+|GiB|MiB|KiB|GB|MB|KB|ms)\s*$/ && $first =~ /[A-Za-z\p{sc=Han}]/) {
            $why = 'a unit is parted from what follows it';
        } elsif (compound(($lines[$i - 1] =~ /(\S+)\s*$/)[0], ($start =~ /^(\S+)/)[0])) {
            $why = 'a compound is parted (a Latin word and its noun)';
        } elsif ($lines[$i - 1] =~ /[\p{Han}\p{Hiragana}\p{Katakana}][^\p{Han}\p{Hiragana}\p{Katakana}]*\s[A-Za-z][A-Za-z0-9_.]*\s*$/
                 && $first =~ /[\p{Han}\p{Katakana}\d]/) {
            $why = 'a Latin word is parted from what follows it';
        }
        next unless defined $why;
        printf "%s (line %d as wrapped): %s: %s\n", $file, $i + 1, $why, $start;
        ++$failures;
    }
}
print $failures ? "$failures failures\n" : "ok\n";
exit($failures ? 1 : 0);
