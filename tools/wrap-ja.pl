#!/usr/bin/perl
# SPDX-License-Identifier: MIT
# tools/wrap-ja.pl IN OUT: the Japanese README as a text for Notepad, which
# shows a long line as one line: each paragraph and list item, written on one
# line in the Markdown, is broken into lines of at most 78 columns (a
# Japanese character takes two) between two phrases, as a Japanese reader
# expects plain text to break: after punctuation, or where a phrase's kana
# give way to the next word, or at a space before a word; never before a
# particle, inside a compound word (Enter キー too), between a number and its
# unit or the unit and the word after it (16 ビット PCM), before 以上, 以外,
# 以下 or 未満 after a word (それ以外), between a demonstrative and its kanji
# noun (その間), or at a space inside 「」. Only a stretch with no such place
# breaks wherever Japanese allows: at any space, or between two characters
# but inside それ以外 or その間 and their like. A list item's lines after its
# first are indented to its text. Code, tables and headings stay as they are.
use strict;
use warnings;
use utf8;
use FindBin;
use lib "$FindBin::Bin";
use JapaneseText qw(wide hiragana breakable phraseBreak unitAfterNumber compound);

my $columns = 78;
my ($source, $target) = @ARGV;
die "usage: wrap-ja.pl IN OUT\n" unless defined $target;
open(my $in, '<:encoding(UTF-8)', $source) or die "$source: $!\n";
open(my $out, '>:encoding(UTF-8)', $target) or die "$target: $!\n";

sub width { my $w = 0; $w += wide($_) ? 2 : 1 for split //, shift; return $w }

# The line broken into lines of at most $columns, each after the first
# starting with $indent: at the last break between phrases that fits, else at
# the last place where Japanese allows a break.
sub wrapped {
    my ($line, $indent) = @_;
    my @lines;
    while (width($line) > $columns) {
        my @c = split //, $line;
        my ($w, $phrase, $any, $code, $quoted) = (0, undef, undef, 0, 0);
        for my $k (0 .. $#c) {
            $w += wide($c[$k]) ? 2 : 1;
            last if $w > $columns && (defined $phrase || defined $any);
            # A command stays on one line; a break may come before it.
            my $inCode = $code;
            $code = !$code if $c[$k] eq '`';
            $quoted += $c[$k] eq '「' ? 1 : $c[$k] eq '」' && $quoted > 0 ? -1 : 0 unless $inCode;
            next if $k <= length($indent) || $inCode;
            my ($a, $b) = ($c[$k - 1], $c[$k]);
            if ($b eq ' ' && $a ne ' ') {
                # A space, unless the word after it is a particle, a number's
                # unit comes after it (8 桁, 2 GiB), a version after a name
                # (Windows 7), the two words are one compound (Enter キー, or
                # a unit and its word: 16 ビット PCM, 2 GiB 弱), or it is
                # inside 「」, which quote a text as one.
                my ($next, $nextWord) = substr($line, $k) =~ /^ +((\S)\S*)/ ? ($2, $1) : ();
                my ($word) = substr($line, 0, $k) =~ /(\S+)$/;
                my $number = $word =~ /[\d.,]$/ && $word !~ /[A-Za-z]/;
                my $version = $word =~ /[A-Za-z]$/ && defined $next && $next =~ /\d/;
                $phrase = $k
                    if defined $next && !hiragana($next) && !$version && !$quoted
                    && !($number && (wide($next) || unitAfterNumber($nextWord)))
                    && !compound(substr($line, 0, $k), $nextWord);
                $any = $k;
            } elsif ($b ne ' ' && $a ne ' ' && breakable(substr($line, 0, $k), substr($line, $k))) {
                $phrase = $k if phraseBreak(substr($line, 0, $k), substr($line, $k));
                $any = $k;
            }
        }
        my $cut = $phrase // $any;
        last unless defined $cut;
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
