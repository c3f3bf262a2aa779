;redcode-94
;name Dwarf
;author korvo examples
;strategy A bomber: drops a DAT on every fourth cell. It never hits itself
;strategy as long as the core size is a multiple of four.
;assert CORESIZE % 4 == 0
step    equ     4
        org     start
start   add.ab  #step, bomb
        mov.i   bomb, @bomb
        jmp     start
bomb    dat     #0, #0
