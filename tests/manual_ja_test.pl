#!/usr/bin/perl
# SPDX-License-Identifier: MIT
# manual_ja_test.pl GROFF PAGE SOURCE: renders the built Japanese manual PAGE
# as man shows it on an 80-column terminal and checks what a reader sees
# against SOURCE, the page as written:
# - no space beside a Japanese character that the source did not put there
#   (a line joined with a space where Japanese has none, or a word set apart
#   on a line of its own: "失敗します。 --help");
# - every command set in bold stands whole on one line;
# - whatis reads the NAME line (lexgrog, where man-db is installed).
use strict;
use warnings;
use utf8;
use FindBin;
use lib "$FindBin::Bin/../tools";
use JapaneseText qw(wide);
use open qw(:std :encoding(UTF-8));

my ($groff, $page, $source) = @ARGV;
die "usage: manual_ja_test.pl GROFF PAGE SOURCE\n" unless defined $source;

# Text as groff shows it, near enough: escapes that draw a character become
# it, those that draw nothing go.
sub plain {
    my ($s) = @_;
    $s =~ s/\\f(?:\[[^\]]*\]|\(..|.)//g;
    $s =~ s/\\[&:c]//g;
    $s =~ s/\\~/ /g;
    $s =~ s/\\ / /g;
    $s =~ s/\\-/-/g;
    $s =~ s/\\e/\\/g;
    $s =~ s/\\\[u([0-9A-F]{4,5})\]/chr(hex $1)/ge;
    $s =~ s/\\\[Ye\]/¥/g;
    $s =~ s/\\\(\*m/μ/g;
    $s =~ s/\\\(dq/"/g;
    $s =~ s/\\\(aq/'/g;
    return $s;
}

open(my $in, '<', $source) or die "$source: $!\n";
my @source = map { chomp; $_ } <$in>;
close $in;

# A request's text as groff sets it: its arguments, quoted or not, joined
# with spaces (.B, .I) or, for the macros that alternate fonts, without.
sub requestText {
    my ($name, $args) = @_;
    my @args = $args =~ /"([^"]*)"|(\S+)/g;
    @args = grep { defined } @args;
    return join($name =~ /^[BIR]{2}$/ ? '' : ' ', @args);
}

# Every "x y" in the source with a Japanese character on either side.
my %written;
for my $line (@source) {
    next if $line =~ /^\.\\"/;
    my $text = plain($line =~ /^\.(\S+)\s*(.*)/ ? requestText($1, $2) : $line);
    while ($text =~ /(?=(\S) (\S))/g) {
        $written{"$1 $2"} = 1 if wide($1) || wide($2);
    }
}

local $ENV{LC_ALL} = 'C.UTF-8';
my @shown = map { s/\s+$//r } `"$groff" -k -man -Tutf8 -rLL=78n -P-cbou "$page"`;
die "groff failed\n" if $? != 0;
my $failures = 0;

for my $line (@shown) {
    while ($line =~ /(?=(\S) (\S))/g) {
        my ($a, $b) = ($1, $2);
        next unless wide($a) || wide($b);
        next if $written{"$a $b"} || $a eq '•';  # a list item's mark stands apart
        print "a space the source does not have, \"$a $b\": $line\n";
        ++$failures;
    }
}

for my $line (@source) {
    next if $line =~ /^[.']/;
    while ($line =~ /\\fB(.*?)\\f[PR]/g) {
        my $command = plain($1);
        next unless $command =~ / /;
        next if grep { index($_, $command) >= 0 } @shown;
        print "a command broken across lines: $command\n";
        ++$failures;
    }
}

if (system('command -v lexgrog > /dev/null') == 0) {
    my $whatis = `lexgrog "$page"`;
    unless ($whatis =~ /"pelkorn - \S/) {
        print "whatis cannot read the NAME line: $whatis";
        ++$failures;
    }
}

print $failures ? "$failures failures\n" : "ok: $page\n";
exit($failures ? 1 : 0);
