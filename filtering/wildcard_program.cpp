#include "filtering/wildcard_program.h"

#include "platform/mbcs.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

namespace {

constexpr char kEscapable[] = "\\{-}^?#*+";

struct TElement {
    bool Literal;
    int A; // literal: 0-based start; wildcard: minimum
    int B; // literal: length; wildcard: maximum (0 = no limit)
};

bool IsEscapable(char c)
{
    return c != '\0' && std::strchr(kEscapable, c) != nullptr;
}

// A brace group at pattern[open]; false when it is not one (its "{" is then a literal).
bool ParseGroup(std::string_view pattern, std::size_t open, int& minimum, int& maximum, std::size_t& close)
{
    int numbers[2] = {0, 0};
    int which = 0;
    bool anyDigit = false;
    for (std::size_t i = open + 1; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c >= '0' && c <= '9') {
            anyDigit = true;
            numbers[which] = numbers[which] * 10 + (c - '0');
            if (numbers[which] > 255)
                return false;
        } else if (c == '-' && which == 0) {
            which = 1;
        } else if (c == '}') {
            minimum = numbers[0];
            maximum = numbers[1];
            close = i;
            return anyDigit && minimum <= 127 && (maximum == 0 || maximum >= minimum);
        } else {
            return false;
        }
    }
    return false;
}

class TElements {
public:
    bool Add(TElement e)
    {
        if (List.size() >= TWildcardProgram::kMaxElements)
            return false;
        List.push_back(e);
        return true;
    }
    std::vector<TElement> List;
};

// Decodes the stored elements; false when they do not fit the literals.
bool Decode(const std::array<std::uint8_t, TWildcardProgram::kStoredSize>& bytes, std::size_t literalCount,
            std::vector<TElement>& out)
{
    int count = bytes[0] | (bytes[1] << 8);
    if (count > TWildcardProgram::kMaxElements)
        return false;
    out.clear();
    for (int i = 0; i < count; ++i) {
        auto first = static_cast<std::int8_t>(bytes[2 + 2 * i]);
        int second = bytes[3 + 2 * i];
        if (first < 0) {
            int start = ~first;
            if (second == 0 || static_cast<std::size_t>(start + second) > literalCount)
                return false;
            out.push_back({true, start, second});
        } else {
            out.push_back({false, first, second});
        }
    }
    return true;
}

// The matcher walks the elements with a 1-based position c and a bound b (the last
// position where the next literal may start; none when b <= 0).
class TMatcher {
public:
    TMatcher(std::string_view text, std::string_view literals, const std::vector<TElement>& elements, bool endFlag,
             bool freeStart)
        : Text(text), Literals(literals), Elements(elements), EndFlag(endFlag),
          Length(static_cast<long>(text.size()))
    {
        // Without an anchored start any text may come first, so the wildcards before
        // the first literal count with their minimum only: "^abc" is found in "xxabc".
        if (freeStart)
            while (FreeLeading < Elements.size() && !Elements[FreeLeading].Literal)
                ++FreeLeading;
    }

    bool Run(std::size_t i, long c, long b)
    {
        for (; i < Elements.size(); ++i) {
            const TElement& e = Elements[i];
            bool last = i + 1 == Elements.size();
            if ((e.Literal || e.A > 0) && c > Length)
                return false;
            if (!e.Literal) {
                if (i < FreeLeading) {
                    c += e.A;
                    continue;
                }
                b = e.B > 0 ? (b > 0 ? b : c) + e.B : 0;
                c += e.A;
                continue;
            }
            std::string_view literal = Literals.substr(static_cast<std::size_t>(e.A), static_cast<std::size_t>(e.B));
            long size = static_cast<long>(literal.size());
            if (last && EndFlag) {
                // The last literal must end the text.
                long p = Length - size + 1;
                if (p < c || (b > 0 && p > b) || Find(literal, p, 0) != p)
                    return false;
                c = Length + 1;
                b = c;
                continue;
            }
            long p = Find(literal, c, b);
            if (p == 0)
                return false;
            const TElement* next = last ? nullptr : &Elements[i + 1];
            if (next && (next->Literal || next->B > 0)) {
                // A later occurrence may let the rest match where the first does not.
                for (;;) {
                    if (TryRest(i + 1, p + size))
                        return true;
                    p = Find(literal, p + 1, b);
                    if (p == 0)
                        return false;
                }
            }
            c = p + size;
            b = last ? c : 0;
        }
        return c <= Length + 1 && (!EndFlag || b <= 0 || Length < b);
    }

private:
    // 1-based position of the first occurrence at or after from that starts on a
    // character boundary and, with a bound (> 0), no later than it; 0 when none.
    // Matching retries search the same text many times, so the boundaries found are
    // remembered, and a bounded search looks only where the bound allows.
    long Find(std::string_view part, long from, long bound)
    {
        if (from < 1 || from > Length || (bound > 0 && from > bound))
            return 0;
        std::string_view text = Text;
        if (bound > 0)
            text = text.substr(0, std::min(Text.size(), static_cast<std::size_t>(bound - 1) + part.size()));
        for (std::size_t i = static_cast<std::size_t>(from - 1);;) {
            std::size_t hit = text.find(part, i);
            if (hit == std::string_view::npos)
                return 0;
            if (IsBoundary(hit))
                return static_cast<long>(hit) + 1;
            i = hit + 1;
        }
    }

    bool IsBoundary(std::size_t pos)
    {
        if (Marks.empty())
            Marks.assign(Text.size() + 1, 0);
        while (Walked < pos) {
            Marks[Walked] = 1;
            Walked += CharLength(Text, Walked);
        }
        return Walked == pos || Marks[pos];
    }

    // The rest from element i at c with no bound; failures are remembered so that
    // hostile patterns and texts cannot make the retries explode.
    bool TryRest(std::size_t i, long c)
    {
        std::uint64_t key = static_cast<std::uint64_t>(i) * static_cast<std::uint64_t>(Length + 2)
                          + static_cast<std::uint64_t>(c);
        if (Failed.count(key))
            return false;
        if (Run(i, c, 0))
            return true;
        Failed.insert(key);
        return false;
    }

    std::string_view Text;
    std::string_view Literals;
    const std::vector<TElement>& Elements;
    bool EndFlag;
    long Length;
    std::size_t FreeLeading = 0;
    std::unordered_set<std::uint64_t> Failed;
    std::vector<std::uint8_t> Marks; // 1 at every character start below Walked
    std::size_t Walked = 0;
};

} // namespace

bool TWildcardProgram::Compile(std::string_view pattern, std::string& literals)
{
    literals.clear();
    TElements elements;
    int pendingStart = -1;
    auto closeLiteral = [&]() {
        if (pendingStart < 0)
            return true;
        int length = static_cast<int>(literals.size()) - pendingStart;
        pendingStart = -1;
        return elements.Add({true, static_cast<int>(literals.size()) - length, length});
    };
    auto addLiteral = [&](std::string_view chars) {
        if (literals.size() + chars.size() > kMaxLiterals)
            return false;
        if (pendingStart < 0)
            pendingStart = static_cast<int>(literals.size());
        literals.append(chars);
        return true;
    };
    auto addWildcard = [&](int minimum, int maximum) { return closeLiteral() && elements.Add({false, minimum, maximum}); };

    bool ok = true;
    for (std::size_t i = 0; ok && i < pattern.size();) {
        std::size_t n = CharLength(pattern, i);
        char c = pattern[i];
        int minimum = 0, maximum = 0;
        std::size_t close = 0;
        if (n > 1) {
            ok = addLiteral(pattern.substr(i, n));
        } else if (c == '\\' && i + 1 < pattern.size() && IsEscapable(pattern[i + 1])) {
            ok = addLiteral(pattern.substr(i + 1, 1));
            n = 2;
        } else if (c == '^') {
            ok = addWildcard(0, 1);
        } else if (c == '?') {
            ok = addWildcard(1, 1);
        } else if (c == '#') {
            ok = addWildcard(1, 2);
        } else if (c == '*') {
            ok = addWildcard(0, 0);
        } else if (c == '+') {
            ok = addWildcard(1, 0);
        } else if (c == '{' && ParseGroup(pattern, i, minimum, maximum, close)) {
            ok = addWildcard(minimum, maximum);
            n = close + 1 - i;
        } else {
            ok = addLiteral(pattern.substr(i, 1));
        }
        i += n;
    }
    if (!ok || !closeLiteral()) {
        literals.clear();
        return false;
    }
    Stored.fill(0);
    Stored[0] = static_cast<std::uint8_t>(elements.List.size());
    for (std::size_t i = 0; i < elements.List.size(); ++i) {
        const TElement& e = elements.List[i];
        Stored[2 + 2 * i] = static_cast<std::uint8_t>(e.Literal ? ~e.A : e.A);
        Stored[3 + 2 * i] = static_cast<std::uint8_t>(e.B);
    }
    return true;
}

std::string TWildcardProgram::Format(std::string_view literals) const
{
    std::vector<TElement> elements;
    if (!Decode(Stored, literals.size(), elements))
        return std::string(literals);
    std::string out;
    for (const TElement& e : elements) {
        if (e.Literal) {
            std::string_view part = literals.substr(static_cast<std::size_t>(e.A), static_cast<std::size_t>(e.B));
            for (std::size_t i = 0; i < part.size();) {
                std::size_t n = CharLength(part, i);
                if (n == 1 && IsEscapable(part[i]))
                    out += '\\';
                out.append(part.substr(i, n));
                i += n;
            }
        } else if (e.A == 0 && e.B == 1) {
            out += '^';
        } else if (e.A == 1 && e.B == 1) {
            out += '?';
        } else if (e.A == 1 && e.B == 2) {
            out += '#';
        } else if (e.A == 0 && e.B == 0) {
            out += '*';
        } else if (e.A == 1 && e.B == 0) {
            out += '+';
        } else {
            out += '{' + std::to_string(e.A) + '-' + std::to_string(e.B) + '}';
        }
    }
    return out;
}

bool TWildcardProgram::Matches(std::string_view text, std::string_view literals, TMode mode) const
{
    std::vector<TElement> elements;
    if (!Decode(Stored, literals.size(), elements))
        return false;
    bool anchored = mode == TMode::Equals || mode == TMode::StartsWith;
    bool endFlag = mode == TMode::Equals || mode == TMode::EndsWith;
    return TMatcher(text, literals, elements, endFlag, !anchored).Run(0, 1, anchored ? 1 : 0);
}

bool TWildcardProgram::MatchesWord(std::string_view wordText, std::string_view literals) const
{
    std::vector<TElement> elements;
    if (!Decode(Stored, literals.size(), elements))
        return false;
    // The framing blanks join the literal next to them, so that a word must begin and
    // end where the pattern's literals do (as in the plain contains-word test).
    std::string framed(1, ' ');
    framed.append(literals).append(1, ' ');
    for (TElement& e : elements)
        if (e.Literal)
            ++e.A;
    if (!elements.empty() && elements.front().Literal) {
        elements.front().A = 0;
        ++elements.front().B;
    } else {
        elements.insert(elements.begin(), {true, 0, 1});
    }
    int end = static_cast<int>(framed.size()) - 1;
    if (elements.back().Literal && elements.back().A + elements.back().B == end)
        ++elements.back().B;
    else
        elements.push_back({true, end, 1});
    return TMatcher(wordText, framed, elements, false, true).Run(0, 1, 0);
}

std::vector<std::string_view> TWildcardProgram::LiteralPieces(std::string_view literals) const
{
    std::vector<TElement> elements;
    std::vector<std::string_view> pieces;
    if (!Decode(Stored, literals.size(), elements))
        return pieces;
    for (const TElement& e : elements)
        if (e.Literal)
            pieces.push_back(literals.substr(static_cast<std::size_t>(e.A), static_cast<std::size_t>(e.B)));
    return pieces;
}
