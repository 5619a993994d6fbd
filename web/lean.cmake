# The page's own text files as the site serves them: their comments and
# indentation dropped, since every byte of a first visit counts against its
# weight. The files in web/ keep theirs for the reader.
#
#   flag_viewer_lean(IN OUT)   by OUT's suffix: .js, .css or .html

function(flag_viewer_lean in out)
    file(READ ${in} text)
    if(out MATCHES "\\.html$")
        # <!-- ... -->, whatever dashes are inside.
        while(TRUE)
            string(FIND "${text}" "<!--" start)
            if(start LESS 0)
                break()
            endif()
            string(SUBSTRING "${text}" ${start} -1 rest)
            string(FIND "${rest}" "-->" length)
            if(length LESS 0)
                message(FATAL_ERROR "${in}: a comment that never ends")
            endif()
            string(SUBSTRING "${text}" 0 ${start} before)
            math(EXPR length "${length} + 3")
            string(SUBSTRING "${rest}" ${length} -1 rest)
            set(text "${before}${rest}")
        endwhile()
    elseif(out MATCHES "\\.css$")
        string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" "" text "${text}")
        # No space is needed after these, nor before a brace; a space before
        # a colon is kept, which in a selector means something.
        string(REGEX REPLACE "([{};,:])[ \t\n]+" "\\1" text "${text}")
        string(REGEX REPLACE "[ \t\n]+([{}])" "\\1" text "${text}")
    elseif(out MATCHES "\\.js$")
        # Whole lines of // comment only: nothing else in the script starts so.
        string(REGEX REPLACE "(^|\n)[ \t]*//[^\n]*" "\\1" text "${text}")
    else()
        message(FATAL_ERROR "flag_viewer_lean: no rule for ${out}")
    endif()
    string(REGEX REPLACE "\n[ \t]+" "\n" text "${text}")
    string(REGEX REPLACE "\n\n+" "\n" text "${text}")
    string(REGEX REPLACE "^\n+" "" text "${text}")
    file(WRITE ${out}.new "${text}")
    file(COPY_FILE ${out}.new ${out} ONLY_IF_DIFFERENT)
    file(REMOVE ${out}.new)
endfunction()
