#!/usr/bin/perl
# SPDX-License-Identifier: MIT
# wrapped_ja_test.pl FILE...: checks Japanese plain text wrapped into lines, as
# Notepad shows it: no line of a paragraph starts with hiragana that belong
# to the line before, such as a particle (a line that begins 「が入力ファイル」
# or 「を表示したり」) or a verb's ending. A line may start with hiragana only
# where the line before ends a clause (、。」 and the like). A Markdown FILE
# (.md) is checked as the build wraps it for Notepad (tools/wrap-ja.pl).
use strict;
use warnings;
use utf8;
use FindBin;
use lib "$FindBin::Bin/../tools";
use JapaneseText qw(hiragana);
use open qw(:std :encoding(UTF-8));

my $failures = 0;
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
        next unless defined $first && defined $last && hiragana($first);
        next if $last =~ /[、。，．：；！？」』）］】〕…:;!?)\]]/;
        printf "%s (line %d as wrapped): a line starts with what belongs to the line before: %s\n", $file, $i + 1,
            $lines[$i] =~ s/^\s+//r;
        ++$failures;
    }
}
print $failures ? "$failures failures\n" : "ok\n";
exit($failures ? 1 : 0);
