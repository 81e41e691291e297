# Mends the description that the framework generates into the LV2 bundle's
# dsp.ttl, one blank-line-separated statement at a time:
#
# - A choice or switch parameter takes its plain value (a choice takes its
#   index, 0 to n - 1), but JUCE 7.0.5 writes its scale points as 0 to 1, so
#   a host that offers them as a menu selects the wrong entry. Each point is
#   given its plain value, minimum + i * (maximum - minimum) / (n - 1), as
#   later JUCE versions write it; where the values are right already this
#   changes nothing.
# - An empty website or e-mail address becomes "<>", which resolves to the
#   file itself; the maintainer has neither, so the lines go.
# - The plug-in is only an lv2:Plugin and its description is its name, so
#   hosts file it under no category and have nothing to show about it. It
#   gets its class (beside lv2:Plugin), its description and its licence.
#
# Usage: awk -v out=FILE -v class=CURIE -v description=TEXT -v license=URI \
#            -f MendTurtle.awk dsp.ttl
BEGIN { RS = ""; mended = "" }

# text as the inside of a Turtle string: backslashes and quotes escaped.
function turtleString(text)
{
    gsub(/\\/, "\\\\", text)
    gsub(/"/, "\\\"", text)
    return text
}

{
    numLines = split($0, lines, "\n")
    minimum = ""; maximum = ""; points = 0
    for (i = 1; i <= numLines; ++i)
    {
        if (lines[i] ~ /^\tlv2:minimum /) { split(lines[i], words, /[ \t]+/); minimum = words[3] }
        if (lines[i] ~ /^\tlv2:maximum /) { split(lines[i], words, /[ \t]+/); maximum = words[3] }
        if (lines[i] ~ /^\t\trdf:value /) ++points
    }

    statement = ""; point = 0
    for (i = 1; i <= numLines; ++i)
    {
        line = lines[i]
        if (line ~ /^\t\tfoaf:(homepage|mbox) <> ;$/)
            continue
        if (line == "\ta lv2:Plugin ;")
            line = "\ta lv2:Plugin ,\n\t\t" class " ;"
        if (line ~ /^\tdoap:description "/)
            line = "\tdoap:description \"" turtleString(description) "\" ;\n\tdoap:license <" license "> ;"
        if (line ~ /^\t\trdf:value / && points > 1 && minimum != "" && maximum != "")
        {
            value = minimum + point * (maximum - minimum) / (points - 1)
            line = sprintf("\t\trdf:value %.9g ;", value)
            ++point
        }
        statement = statement line "\n"
    }
    mended = mended (NR > 1 ? "\n" : "") statement
}

END { printf "%s", mended > out }
