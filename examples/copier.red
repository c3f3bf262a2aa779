;redcode-94
;name Copier
;author korvo examples
;strategy A replicator: copies itself `step` cells further, starts the copy,
;strategy and goes on copying to the next place.
;assert CORESIZE == 8000
step    equ     1237
        org     start
start   mov.ab  #last+1-src, src        ; source index: one past the last cell
        mov.b   where, dst              ; destination index from the distance
        add.ab  #last+1-dst, dst
        mov.ab  #last+1-start, count    ; the number of cells to copy
loop    mov.i   <src, <dst              ; last cell first
        djn     loop, count
        spl     @dst                    ; dst now points at the copy of start
        add.ab  #step, where
        jmp     start
src     dat     #0, #0
dst     dat     #0, #0
count   dat     #0, #0
last
where   dat     #0, #step
