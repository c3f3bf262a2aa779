;redcode-94
;name Lookout
;author korvo examples
;strategy A scanner: compares two cells a few apart, and where they differ
;strategy something lives, so both are bombed.
step    equ     8
gap     equ     4
;assert CORESIZE % step == 0
        org     scan
incr    dat     #step, #step
scan    add.f   incr, comp
comp    cmp.i   step, step+gap
        jmp     attack
        jmp     scan
attack  mov.i   bomb, @comp
        mov.i   bomb, <comp
        jmp     scan
bomb    dat     #0, #0
