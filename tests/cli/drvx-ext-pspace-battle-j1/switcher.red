;redcode-94
;name Switcher
;author korvo examples
;strategy Bombs like a dwarf; after a lost round it turns into an imp,
;strategy and after the next loss back into the dwarf.
;assert CORESIZE == 8000 && PSPACESIZE >= 2

STRATEGY equ    1               ; the P-space cell that holds the strategy

start   ldp.ab  #0, result      ; cell 0: how the last round ended (0: lost)
        ldp.ab  #STRATEGY, which
        jmn.b   keep, result    ; not lost: play the same again
        add.ab  #1, which       ; lost: the other strategy
        mod.ab  #2, which
keep    stp.b   which, #STRATEGY
        jmz.b   dwarf, which
        jmp     imp
result  dat     #0, #0
which   dat     #0, #0

dwarf   add.ab  #4, bomb        ; a DAT on every fourth cell
        mov.i   bomb, @bomb
        jmp     dwarf
bomb    dat     #0, #0

imp     mov.i   0, 1

        end     start
