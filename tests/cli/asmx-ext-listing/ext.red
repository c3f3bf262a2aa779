;redcode-94
;name Ext
;author korvo tests
;assert PSPACESIZE == 500
        pin     -1
start   sne     #1, 2
        seq     1, #2
        ldp     #0, 1
        stp     1, 2
        nop     1
        seq.ab  {1, $2
        sne.i   *3, }4
        mov     *1, 2
        mov.i   {1, 2
        stp.ba  #9, }0
        mov.ab  2*3, }4
        end     start
