# Doxygen's input filter for the headers of src/: the headers document their declarations with
# plain // comments, which this turns into Doxygen's, so that they read as the reference.
#
#   - the comment block that opens a header (after #pragma once) documents the file, and the
#     class it opens with ("TXNode: a small tree ...") when that class has no comment of its own;
#   - a comment on lines of its own at file, namespace, class or enum scope documents what follows;
#   - a comment after a member or enumerator (`int count; // ...`) documents that member;
#   - comments inside function bodies and after closing braces stay ordinary comments.
#
# In the comments' text Doxygen's special characters are escaped, so that a registry path, a
# printf format or "<folder>" reads as written; text between backticks and indented example
# lines stay as Markdown shows them. Every line stays on its line, so Doxygen's line numbers hold.
# POSIX awk (Debian's mawk does).

BEGIN {
    depth = 0 # open braces; kind[1..depth] is "scope" (namespace, class, enum ...) or "code"
    pending = "" # the code since the last brace or semicolon, to tell what a brace opens
    seenCode = 0 # a declaration or #include came before: the file's opening comment is over
    fileComment = 0 # inside the opening comment block
    closing = "" # inside a quote of the comment, the backtick or double quote that ends it
    subject = "" # the class the opening comment names first
    heldBlank = 0 # a blank line not yet printed: before the subject's class it carries its doc
}

FNR == 1 {
    header = FILENAME
    sub(/^(.*\/)?src\//, "", header) # "xml/xnode.h", as Doxygen names the file
}

# The text of a comment with Doxygen's and HTML's special characters escaped, outside backticks
# and double quotes, whose text Doxygen shows as it stands. A quote may go on over the next lines
# of its paragraph: `closing` keeps the character that ends it.
function escapeText(text, out, i, c) {
    if (text ~ /^    /) # an indented example line: a Markdown code block
        return text
    if (text ~ /^[ \t]*$/)
        closing = ""
    out = ""
    for (i = 1; i <= length(text); i++) {
        c = substr(text, i, 1)
        if (closing == "\"" && c == "\\") {
            out = out c # an escaped character within the quote, as Doxygen reads it
            c = substr(text, ++i, 1)
        } else if (closing != "") {
            if (c == closing)
                closing = ""
        } else if (c == "`" || c == "\"") {
            closing = c
        } else if (index("\\@<>&#%$", c) > 0) {
            out = out "\\"
        }
        out = out c
    }
    return out
}

function inDocumentedScope() {
    return depth == 0 || kind[depth] == "scope"
}

# Follows the braces of `code` (a line without its comment, strings blanked).
function trackBraces(code, i, c) {
    for (i = 1; i <= length(code); i++) {
        c = substr(code, i, 1)
        if (c == "{") {
            depth++
            if (pending ~ /(^|[^A-Za-z0-9_])(namespace|class|struct|union|enum)([^A-Za-z0-9_]|$)/ ||
                pending ~ /extern "C"/)
                kind[depth] = "scope"
            else
                kind[depth] = "code"
            pending = ""
        } else if (c == "}") {
            if (depth > 0)
                depth--
            pending = ""
        } else if (c == ";") {
            pending = ""
        } else {
            pending = pending c
        }
    }
    pending = pending " "
}

{
    line = $0
    if (heldBlank) {
        heldBlank = 0
        if (subject != "" && line ~ ("^(class|struct) " subject "([^A-Za-z0-9_;]|$)") && line !~ /;[ \t]*$/)
            print "/// \\copydoc " header
        else
            print ""
    }
    if (line ~ /^[ \t]*$/ && depth == 0 && seenCode) {
        heldBlank = 1
        next
    }
    if (line !~ /^[ \t]*\/\//)
        closing = "" # a comment's quotes end with it
    # Split the line into code and comment, outside string and character literals.
    code = ""
    comment = ""
    hasComment = 0
    quote = ""
    n = length(line)
    for (i = 1; i <= n; i++) {
        c = substr(line, i, 1)
        if (quote != "") {
            if (c == "\\") {
                code = code "  "
                i++
                continue
            }
            if (c == quote) {
                quote = ""
                code = code c
            } else {
                code = code " "
            }
            continue
        }
        if (c == "\"" || c == "'") {
            quote = c
            code = code c
            continue
        }
        if (c == "/" && substr(line, i + 1, 1) == "/") {
            hasComment = 1
            comment = substr(line, i + 2)
            prefix = substr(line, 1, i - 1)
            break
        }
        code = code c
    }

    if (hasComment && code ~ /^[ \t]*$/) {
        # A comment on a line of its own.
        text = comment
        sub(/^ /, "", text)
        if (!seenCode && (fileComment || line ~ /^\/\//)) {
            if (!fileComment) {
                fileComment = 1
                if (match(text, /^[A-Z][A-Za-z0-9_]*:/))
                    subject = substr(text, 1, RLENGTH - 1)
                print prefix "/// " escapeText(text) " \\file"
                next
            }
            print prefix "/// " escapeText(text)
            next
        }
        if (inDocumentedScope())
            print prefix "/// " escapeText(text)
        else
            print line
        next
    }

    if (line !~ /^[ \t]*(#pragma once)?[ \t]*$/)
        seenCode = 1
    fileComment = 0
    trackBraces(code)

    if (hasComment) {
        # A comment after code: a member's or enumerator's, unless it follows a closing brace or
        # sits in a function body.
        text = comment
        sub(/^ /, "", text)
        if (inDocumentedScope() && prefix ~ /[;,][ \t]*$/ && prefix !~ /^[ \t]*}[ \t;]*$/)
            print prefix "///< " escapeText(text)
        else
            print line
        next
    }
    print line
}

END {
    if (heldBlank)
        print ""
}
