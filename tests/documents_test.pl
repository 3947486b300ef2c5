#!/usr/bin/perl
# SPDX-License-Identifier: MIT
# documents_test.pl FILE...: checks what every document that a user reads must
# keep saying right:
# - no batch recipe turns on delayed expansion around a loop over file names,
#   where it would eat every "!" of a name (b!x.wav becomes bx.wav);
# - the project README's table of formats has its row for 9 to 15 bits a
#   sample, which the tool prints a byte at a time;
# - the English Windows readme, which Notepad shows as it is written, has no
#   line wider than 80 columns (a Japanese character takes two).
use strict;
use warnings;
use utf8;
use FindBin;
use lib "$FindBin::Bin/../tools";
use JapaneseText qw(wide);
use open qw(:std :encoding(UTF-8));

my $failures = 0;
for my $file (@ARGV) {
    open(my $in, '<', $file) or die "$file: $!\n";
    my @lines = map { s/\r?\n\z//r } <$in>;
    close $in;
    my $delayed;  # the line where delayed expansion was last turned on
    for my $i (0 .. $#lines) {
        my $line = $lines[$i];
        $delayed = $i if $line =~ /EnableDelayedExpansion|\/v:on/i;
        # A recipe ends at a line that is not indented like code.
        $delayed = undef if defined $delayed && $line =~ /^\S/ && $line !~ /^(?:\.|@|for|set|if|pelkorn|rem)/i;
        if (defined $delayed && $line =~ /\bfor\s+%%?\w\s+in\b/i) {
            printf "%s:%d: delayed expansion (line %d) around a loop over file names\n", $file, $i + 1,
                $delayed + 1;
            ++$failures;
        }
    }
    if ($file =~ m{docs/windows/README\.md$}) {
        for my $i (0 .. $#lines) {
            my $columns = 0;
            $columns += wide($_) ? 2 : 1 for split //, $lines[$i];
            next if $columns <= 80;
            printf "%s:%d: %d columns, wider than Notepad's 80\n", $file, $i + 1, $columns;
            ++$failures;
        }
    }
    if ($file =~ /README(?:\.ja)?\.md$/ && $file !~ m{docs/windows/} && !grep { /^\|[^|]*(?:9 to 15 bits|9〜15 ビット)/ } @lines) {
        print "$file: the table of formats has no row for 9 to 15 bits a sample\n";
        ++$failures;
    }
}
print $failures ? "$failures failures\n" : "ok\n";
exit($failures ? 1 : 0);
