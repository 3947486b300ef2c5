#!/usr/bin/perl
# SPDX-License-Identifier: MIT
# tools/wrap-ja.pl IN OUT: the Japanese README as a text for Notepad, which
# shows a long line as one line: each paragraph and list item, written on one
# line in the Markdown, is broken into lines of at most 78 columns (a
# Japanese character takes two), where Japanese allows a break or at a space;
# a list item's lines after its first are indented to its text. Code, tables
# and headings stay as they are.
use strict;
use warnings;
use utf8;
use FindBin;
use lib "$FindBin::Bin";
use JapaneseText qw(wide breakable);

my $columns = 78;
my ($source, $target) = @ARGV;
die "usage: wrap-ja.pl IN OUT\n" unless defined $target;
open(my $in, '<:encoding(UTF-8)', $source) or die "$source: $!\n";
open(my $out, '>:encoding(UTF-8)', $target) or die "$target: $!\n";

sub width { my $w = 0; $w += wide($_) ? 2 : 1 for split //, shift; return $w }

# The line broken into lines of at most $columns, each after the first
# starting with $indent.
sub wrapped {
    my ($line, $indent) = @_;
    my @lines;
    while (width($line) > $columns) {
        my @c = split //, $line;
        my ($w, $cut) = (0, undef);  # $cut: where the last possible break is
        for my $k (0 .. $#c) {
            $w += wide($c[$k]) ? 2 : 1;
            last if $w > $columns && defined $cut;
            next if $k == 0;
            if ($c[$k] eq ' ' && $c[$k - 1] ne ' ') {
                $cut = $k;
            } elsif ($c[$k] ne ' ' && $c[$k - 1] ne ' ' && breakable($c[$k - 1], $c[$k], $c[$k + 1])) {
                $cut = $k;
            }
        }
        last unless defined $cut && $cut > length($indent);
        push @lines, substr($line, 0, $cut) =~ s/ +$//r;
        $line = $indent . (substr($line, $cut) =~ s/^ +//r);
    }
    return (@lines, $line);
}

my $fenced = 0;
while (my $line = <$in>) {
    chomp $line;
    $fenced = !$fenced if $line =~ /^\s*```/;
    # Code is indented by four or more (six in a list item), or fenced.
    if ($fenced || $line =~ /^ {4}/ || $line =~ /^\s*(?:#|\||!\[)/) {
        print $out "$line\n";
        next;
    }
    my ($lead, $marker) = $line =~ /^( *)((?:[-*+]|\d+\.) )?/;
    my $indent = $lead . (defined $marker ? ' ' x length $marker : '');
    print $out "$_\n" for wrapped($line, $indent);
}
close $in;
close $out or die "$target: $!\n";
